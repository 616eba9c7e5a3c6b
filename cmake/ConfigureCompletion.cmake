# Writes the bash completion OUTPUT from TEMPLATE, with @CODEPAGE_NAMES@ replaced by the lines
# NAMES_TOOL prints and @MODE_CHOICES@ by what `MODES_TOOL completion` prints. Run by the build:
# cmake -DNAMES_TOOL=... -DMODES_TOOL=... -DTEMPLATE=... -DOUTPUT=... -P
execute_process(COMMAND "${NAMES_TOOL}" OUTPUT_VARIABLE CODEPAGE_NAMES COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${CODEPAGE_NAMES}" CODEPAGE_NAMES)
execute_process(COMMAND "${MODES_TOOL}" completion OUTPUT_VARIABLE MODE_CHOICES
                COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${MODE_CHOICES}" MODE_CHOICES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
