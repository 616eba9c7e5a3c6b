# Writes the bash completion OUTPUT from TEMPLATE, with @CODEPAGE_NAMES@ replaced by the lines
# NAMES_TOOL prints. Run by the build: cmake -DNAMES_TOOL=... -DTEMPLATE=... -DOUTPUT=... -P
execute_process(COMMAND "${NAMES_TOOL}" OUTPUT_VARIABLE CODEPAGE_NAMES COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${CODEPAGE_NAMES}" CODEPAGE_NAMES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
