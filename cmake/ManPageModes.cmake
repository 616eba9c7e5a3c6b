# Puts each input mode of --mode's entry in the manual page PAGE on a line of its own: --help
# lists them under the option as a run of "0 standard text, 1 Arabic text, ..." lines, which the
# page would otherwise run together into one paragraph.
file(READ "${PAGE}" page)
set(entry "\\fB\\-\\-mode\\fR N\n")
string(FIND "${page}" "${entry}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE}: no entry for --mode")
endif()
string(LENGTH "${entry}" entryLength)
math(EXPR afterEntry "${at} + ${entryLength}")
string(SUBSTRING "${page}" ${afterEntry} -1 rest)
string(FIND "${rest}" "\n" lineEnd)         # the end of "input mode [0]"
string(FIND "${rest}" "\n.TP\n" entryEnd)   # the next option
math(EXPR listStart "${lineEnd} + 1")
math(EXPR listLength "${entryEnd} - ${listStart}")
string(SUBSTRING "${rest}" 0 ${listStart} description)
string(SUBSTRING "${rest}" ${listStart} ${listLength} list)
string(SUBSTRING "${rest}" ${entryEnd} -1 after)
string(REPLACE "\n" " " list "${list}")
string(REGEX REPLACE ", ([0-9]+ )" "\n.br\n\\1" list "${list}")
string(SUBSTRING "${page}" 0 ${afterEntry} before)
file(WRITE "${PAGE}" "${before}${description}.br\n${list}${after}")
