# Post-build script: the framework writes the maker's e-mail into the LV2 data as it is given,
# but foaf:mbox takes a mailto: address; a bare one reads as a file inside the bundle.
#
#   cmake -DTURTLE_FILE=<bundle>/dsp.ttl -P Lv2MailboxAddress.cmake
file(READ "${TURTLE_FILE}" turtle)
string(REGEX REPLACE "foaf:mbox <([^:<>]+@[^<>]+)>" "foaf:mbox <mailto:\\1>" fixed "${turtle}")
if(NOT fixed STREQUAL turtle)
    file(WRITE "${TURTLE_FILE}" "${fixed}")
endif()
