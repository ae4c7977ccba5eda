# The suite's releases are listed once, in packaging/changelog (the Debian changelog form, newest
# first). Its top entry gives the version (stdata --version, the man pages, the package), the
# package's Debian revision and the date the man pages carry:
#   ZORVA_RELEASE_VERSION   1.0.0        from "zorva (1.0.0-1) unstable; urgency=medium"
#   ZORVA_DEBIAN_REVISION   1
#   ZORVA_RELEASE_DATE      2026-12-22   from " -- NAME <MAIL>  Tue, 22 Dec 2026 12:00:00 +0000"
# Included before project(), which takes the version from here.
set(ZORVA_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORVA_CHANGELOG})

file(STRINGS ${ZORVA_CHANGELOG} zorva_heading LIMIT_COUNT 1)
if(NOT zorva_heading MATCHES "^zorva \\(([0-9]+\\.[0-9]+\\.[0-9]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "${ZORVA_CHANGELOG}: the first line must be like "
                      "\"zorva (1.0.0-1) unstable; urgency=medium\", not \"${zorva_heading}\"")
endif()
set(ZORVA_RELEASE_VERSION ${CMAKE_MATCH_1})
set(ZORVA_DEBIAN_REVISION ${CMAKE_MATCH_2})

# The first trailer line is the top entry's.
file(STRINGS ${ZORVA_CHANGELOG} zorva_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT zorva_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${ZORVA_CHANGELOG}: the top entry's trailer must be like "
                      "\" -- NAME <MAIL>  Tue, 22 Dec 2026 12:00:00 +0000\", not \"${zorva_trailer}\"")
endif()
set(zorva_day ${CMAKE_MATCH_1})
set(zorva_month_name ${CMAKE_MATCH_2})
set(zorva_year ${CMAKE_MATCH_3})
set(zorva_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND zorva_months ${zorva_month_name} zorva_month)
if(zorva_month LESS 0)
  message(FATAL_ERROR "${ZORVA_CHANGELOG}: no month \"${zorva_month_name}\" in \"${zorva_trailer}\"")
endif()
string(REGEX REPLACE "^0" "" zorva_day ${zorva_day})
math(EXPR zorva_month "${zorva_month} + 1")
if(zorva_month LESS 10)
  set(zorva_month 0${zorva_month})
endif()
if(zorva_day LESS 10)
  set(zorva_day 0${zorva_day})
endif()
set(ZORVA_RELEASE_DATE ${zorva_year}-${zorva_month}-${zorva_day})
