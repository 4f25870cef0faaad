# Shared build settings and the helpers every folder uses.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(MARIVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Run folder: the programs and the shipped data files end up side by side here.
set(MARIVO_RUN_DIR ${CMAKE_BINARY_DIR}/run)
file(MAKE_DIRECTORY ${MARIVO_RUN_DIR})

include(GoogleTest)

# marivo_glob(<out-var> <dir> <pattern>...): the sources of one folder, picked up as files appear.
function(marivo_glob out dir)
  set(result)
  foreach(pattern IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/${pattern})
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# marivo_add_tests(<name> <dir> LIBS <libs>...): one test program from <dir>/*.cpp, each test in
# its own process so the program's globals start fresh, and the whole program once more as one
# process (ctest name <name>.whole).
function(marivo_add_tests name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  marivo_glob(sources ${dir} "*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE MARIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             MARIVO_RUN_DIR="${MARIVO_RUN_DIR}"
                                             MARIVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Listing the tests of a large program on a loaded machine can take longer than the default 5 s.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # The whole program once in one process too: a fixture that leaves a global behind fails here.
  # Started first (high cost) since it runs longest.
  add_test(NAME ${name}.whole COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name}.whole PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS whole
                                                COST 100000 TIMEOUT 2400)
endfunction()

# marivo_add_benchmark(<name> <sources> LIBS <libs>...): built only with MARIVO_BENCHMARKS.
function(marivo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT MARIVO_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# The two layers of the chart program: the model (no Qt) and the windows (Qt). Every subsystem
# folder adds its top-level sources to the model and its ui/ sources to the ui library.
function(marivo_define_layers)
  add_library(marivo_model STATIC)
  target_include_directories(marivo_model PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(marivo_model PUBLIC Threads::Threads)
  foreach(lib platform_os platform_links platform_geodesy platform_isam platform_zip platform_chartengine platform_weather)
    if(TARGET ${lib})
      target_link_libraries(marivo_model PUBLIC ${lib})
    endif()
  endforeach()
  if(NOT MARIVO_MODEL_ONLY)
    add_library(marivo_ui STATIC)
    target_include_directories(marivo_ui PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(marivo_ui PUBLIC marivo_model Qt6::Widgets Qt6::Network)
    foreach(lib platform_chartengine_ui platform_weather_ui)
      if(TARGET ${lib})
        target_link_libraries(marivo_ui PUBLIC ${lib})
      endif()
    endforeach()
    set_target_properties(marivo_ui PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# marivo_subsystem(): called from core/, navinput/, chart/, userdata/.
function(marivo_subsystem name)
  marivo_glob(model ${CMAKE_CURRENT_SOURCE_DIR} "*.cpp")
  if(model)
    target_sources(marivo_model PRIVATE ${model})
  endif()
  marivo_add_tests(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests LIBS marivo_model)
  if(NOT MARIVO_MODEL_ONLY)
    marivo_glob(ui ${CMAKE_CURRENT_SOURCE_DIR}/ui "*.cpp" "*.h")
    if(ui)
      target_sources(marivo_ui PRIVATE ${ui})
    endif()
    marivo_add_tests(${name}_ui_tests ${CMAKE_CURRENT_SOURCE_DIR}/ui/tests LIBS marivo_ui)
    if(TARGET ${name}_ui_tests)
      set_target_properties(${name}_ui_tests PROPERTIES AUTOMOC ON)
    endif()
  endif()
endfunction()

# marivo_platform_library(<name> LIBS ...): one platform folder = one static library (no Qt).
function(marivo_platform_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  marivo_glob(sources ${CMAKE_CURRENT_SOURCE_DIR} "*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  marivo_add_tests(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests LIBS ${name})
endfunction()
