# vessik_path_from_program(<target> <DEFINE> <path> ...): defines each DEFINE as its path (a
# generator expression such as $<TARGET_FILE:tool> is fine) relative to the folder of the
# program, which support/program_path.hpp turns back into an absolute path at run time. A build
# folder's absolute paths on the command line would make every clone of the repository miss the
# compiler cache. An object library's objects go into programs of its own folder.
function(vessik_path_from_program target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(base "$<TARGET_FILE_DIR:${target}>")
  else()
    set(base ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(definitions "")
  while(ARGN)
    list(POP_FRONT ARGN define path)
    list(APPEND definitions "${define}=\"$<PATH:RELATIVE_PATH,${path},${base}>\"")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${definitions})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()
