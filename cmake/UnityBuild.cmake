# Most of a sanitized test file's compile is code generation, two thirds of it for inline and
# template functions (the fakes, the standard library's, GoogleTest's) that every file emitted
# again for itself. A test program here compiles its files a few at a time instead: one generated
# source per batch includes the files of one part of the tree (a folder two levels down from the
# checkout, with those below it), and emits each such function once.
# The batch includes its files by their path from the checkout, found through the include path,
# so that its text, and with it the compiler cache's key, is the same in every clone; a source
# with options or definitions of its own compiles alone.
set(TALVOR_UNITY_BATCH 8 CACHE STRING "Sources of one part of the tree a target compiles together (1: each alone)")

# The sources of `target` under the checkout, relative to it, that a batch may take.
function(talvor_batchable_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batchable "")
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
    get_source_file_property(definitions ${source} DIRECTORY ${source_dir} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} DIRECTORY ${source_dir} COMPILE_OPTIONS)
    get_source_file_property(alone ${source} DIRECTORY ${source_dir} SKIP_UNITY_BUILD_INCLUSION)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${source} NORMALIZE inside)
    if(source MATCHES "\\.cpp$" AND inside AND NOT definitions AND NOT options AND NOT alone)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
      list(APPEND batchable ${relative})
    endif()
  endforeach()
  set(${out} ${batchable} PARENT_SCOPE)
endfunction()

# The names `file` declares at its top level, where the format puts them (column 0), and which no
# other file of its batch may declare again: a list of names, and for each alias or
# using-declaration `alias_<name>` set in the caller to what it names, since the same one twice is
# allowed. A file that defines a macro (for the headers it includes), or includes X11's headers,
# whose macros (Status, None, Bool) would reach the batch's later files, has the name
# TALVOR_UNITY_ALONE: it compiles alone.
function(talvor_top_names file out)
  set(x11 "^#include (<X11/|<gdk/gdkx.h>|\"tests/support/desktop/Weston.h\")")
  file(STRINGS ${file} lines REGEX "^[A-Za-z_]|^#define|${x11}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#define" OR line MATCHES "${x11}")
      list(APPEND names TALVOR_UNITY_ALONE)
    elseif(line MATCHES "^(namespace|TEST|TYPED_TEST|INSTANTIATE_|REGISTER_|template|extern|public|private|protected|static_assert)"
       OR line MATCHES "^using namespace ")
      continue()
    elseif(line MATCHES "^using +([A-Za-z0-9_:]+::)([A-Za-z_][A-Za-z0-9_]*)$")
      # A using-declaration names what it brings in: the same one twice is allowed, as an alias.
      list(APPEND names ${CMAKE_MATCH_2})
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}${CMAKE_MATCH_2}" aliased)
      set(alias_${CMAKE_MATCH_2} ${aliased} PARENT_SCOPE)
    elseif(line MATCHES "^(struct|class|union|enum|enum class|enum struct) +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *= *(.*)$")
      list(APPEND names ${CMAKE_MATCH_1})
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_2}" aliased)
      set(alias_${CMAKE_MATCH_1} ${aliased} PARENT_SCOPE)
    elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_]*) *[(={[]")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Writes the open batches of one folder (files_<i>, i below `open`) as the target's next batch
# sources, each only when its text changes, so that a new configure rebuilds nothing.
macro(talvor_write_batches)
  if(open GREATER 0)
    math(EXPR last "${open} - 1")
    foreach(index RANGE ${last})
      list(LENGTH batches number)
      set(batch ${unity_dir}/batch_${number}.cpp)
      list(TRANSFORM files_${index} PREPEND "#include \"" OUTPUT_VARIABLE includes)
      list(TRANSFORM includes APPEND "\"\n")
      string(JOIN "" text ${includes})
      file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
      list(APPEND batches ${batch})
      unset(files_${index})
      unset(names_${index})
    endforeach()
  endif()
  set(open 0)
endmacro()

# Whether the file of `names` (with its aliases) may join the open batch `index`: room, and none
# of its names declared there, but for an alias of the same.
function(talvor_batch_fits index names out)
  set(${out} FALSE PARENT_SCOPE)
  list(LENGTH files_${index} size)
  if(size GREATER_EQUAL TALVOR_UNITY_BATCH OR TALVOR_UNITY_ALONE IN_LIST names
     OR TALVOR_UNITY_ALONE IN_LIST names_${index})
    return()
  endif()
  foreach(name ${names})
    if(name IN_LIST names_${index} AND NOT (DEFINED alias_${name} AND "${alias_${name}}" STREQUAL "${batch_alias_${index}_${name}}"))
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Replaces the batchable sources of `target` with batches of up to TALVOR_UNITY_BATCH files of one
# part of the tree each: a file joins the part's first batch with room whose files declare none of
# its names, so that each file's own names stay its own.
function(talvor_unity target)
  if(TALVOR_UNITY_BATCH LESS_EQUAL 1)
    return()
  endif()
  talvor_batchable_sources(${target} relatives)
  # Sorted on folder, then name, so that each folder's files stand together.
  set(keys "")
  foreach(relative ${relatives})
    get_filename_component(folder "${relative}" DIRECTORY)
    get_filename_component(name "${relative}" NAME)
    list(APPEND keys "${folder}|${name}")
  endforeach()
  list(SORT keys)
  list(TRANSFORM keys REPLACE "\\|" "/" OUTPUT_VARIABLE ordered)
  set(unity_dir ${CMAKE_BINARY_DIR}/unity/${target})
  set(batches "")
  set(open 0)
  set(folder "")
  foreach(relative ${ordered})
    # Two levels down (Morvane/Logic, tests/App): batches of single folders held two or three
    # files on average, and a test program compiled a third longer.
    get_filename_component(file_folder "${relative}" DIRECTORY)
    string(REGEX MATCH "^[^/]+(/[^/]+)?" file_folder "${file_folder}")
    if(NOT file_folder STREQUAL folder)
      talvor_write_batches()
      set(folder "${file_folder}")
    endif()
    talvor_top_names(${CMAKE_SOURCE_DIR}/${relative} names)
    set(chosen ${open})
    if(open GREATER 0)
      math(EXPR last "${open} - 1")
      foreach(index RANGE ${last})
        talvor_batch_fits(${index} "${names}" fits)
        if(fits)
          set(chosen ${index})
          break()
        endif()
      endforeach()
    endif()
    if(chosen EQUAL open)
      math(EXPR open "${open} + 1")
    endif()
    list(APPEND files_${chosen} ${relative})
    list(APPEND names_${chosen} ${names})
    foreach(name ${names})
      if(DEFINED alias_${name})
        set(batch_alias_${chosen}_${name} "${alias_${name}}")
        unset(alias_${name})
      endif()
    endforeach()
  endforeach()
  talvor_write_batches()
  # Batches an earlier configure wrote beyond these.
  file(GLOB written ${unity_dir}/batch_*.cpp)
  list(REMOVE_ITEM written ${batches})
  if(written)
    file(REMOVE ${written})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept "")
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE absolute)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${absolute})
    if(NOT relative IN_LIST relatives)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  # g++ warns of a template's member whose type is file-local only where the type comes from an
  # included file, which a batch's sources are; each is its own file's as when compiled alone.
  set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

talvor_test_programs(test_programs)
foreach(target ${test_programs})
  talvor_unity(${target})
endforeach()

# Every build compiles the core and the shell's logic in batches too (the Release build's compile
# took 1,350 CPU seconds alone, 920 in batches), but the test command's Release build:
# `-DTALVOR_UNITY_BATCH=1` compiles each source on its own, which shows a source that leaves out
# an include (scripts/build-fuzz-and-release). The adapters open namespaces into their own
# (`using namespace`), which the scan of names does not follow: each of their sources compiles
# alone.
foreach(target Morvane Platform TalvorShared TalvorPlannerWidget TalvorPlannerApp TalvorBrowserHost)
  if(TARGET ${target})
    talvor_unity(${target})
  endif()
endforeach()
