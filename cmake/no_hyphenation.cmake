# A manual page as scdoc wrote it (FROM), with hyphenation turned off
# after its title line (TO): a reader copies file and program names whole.
# usage: cmake -DFROM=page.scdoc -DTO=page -P no_hyphenation.cmake
file(READ ${FROM} page)
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n" page "${page}")
if(NOT page MATCHES "\n\\.nh\n")
  message(FATAL_ERROR "${FROM}: no title line (.TH) to turn hyphenation off after")
endif()
file(WRITE ${TO} "${page}")
