# cmake -DIN=FORM.ui -DOUT=PLAIN.ui -P PlainUi.cmake: the form with each of our controls replaced
# by the plain Qt widget it extends (its <customwidget> entry) and without the properties those
# widgets lack, for the plain-Qt floor.
file(READ "${IN}" ui)
string(REGEX MATCHALL "<class>[A-Za-z0-9_]+</class>[ \t\r\n]*<extends>[A-Za-z0-9_]+</extends>" pairs
             "${ui}")
foreach(pair IN LISTS pairs)
  string(REGEX REPLACE "<class>([A-Za-z0-9_]+)</class>.*" "\\1" ours "${pair}")
  string(REGEX REPLACE ".*<extends>([A-Za-z0-9_]+)</extends>" "\\1" plain "${pair}")
  string(REPLACE "class=\"${ours}\"" "class=\"${plain}\"" ui "${ui}")
endforeach()
string(REGEX REPLACE "<customwidgets>.*</customwidgets>" "" ui "${ui}")
# Our controls' own properties, which the Qt widgets lack.
foreach(property alignClient lowered editMask initialText)
  string(REGEX REPLACE
                       "<property name=\"${property}\"[^>]*>[ \t\r\n]*<[a-z]+[^>]*>[^<]*</[a-z]+>[ \t\r\n]*</property>"
                       "" ui "${ui}")
endforeach()
file(WRITE "${OUT}" "${ui}")
