# Fails when one of PROGRAMS (a ;-list of built executables) needs the Qt widget library: the command
# line and the sample-backup generator run where no display is.
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND readelf -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the dynamic section of ${program}")
  endif()
  if(dynamic MATCHES "Qt6Widgets")
    message(FATAL_ERROR "${program} links widget code (libQt6Widgets)")
  endif()
  message(STATUS "${program}: no widget code")
endforeach()
