# Writes the bash completion OUTPUT from TEMPLATE, with @CODEPAGE_NAMES@ replaced by the lines
# NAMES_TOOL prints, @MODE_CHOICES@ by what `TABLES_TOOL completion` prints, @MEASURE_NAMES@ by
# what `TABLES_TOOL measures` prints and @FORMAT_NAMES@ by what `TABLES_TOOL formats` prints. Run by the build:
# cmake -DNAMES_TOOL=... -DTABLES_TOOL=... -DTEMPLATE=... -DOUTPUT=... -P
execute_process(COMMAND "${NAMES_TOOL}" OUTPUT_VARIABLE CODEPAGE_NAMES COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${CODEPAGE_NAMES}" CODEPAGE_NAMES)
execute_process(COMMAND "${TABLES_TOOL}" completion OUTPUT_VARIABLE MODE_CHOICES
                COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${MODE_CHOICES}" MODE_CHOICES)
execute_process(COMMAND "${TABLES_TOOL}" measures OUTPUT_VARIABLE MEASURE_NAMES
                COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${MEASURE_NAMES}" MEASURE_NAMES)
execute_process(COMMAND "${TABLES_TOOL}" formats OUTPUT_VARIABLE FORMAT_NAMES
                COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${FORMAT_NAMES}" FORMAT_NAMES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
