# Small GRIB files for the forecast tests, written at build time by ecCodes' own tools from its
# installed samples, and what ecCodes' grib_get says of points in them (the nearest grid point
# and the four around). Included from platform/weather/CMakeLists.txt; sets MARIVO_GRIB_FILES.
find_program(GRIB_FILTER grib_filter REQUIRED)
find_program(GRIB_SET grib_set REQUIRED)
find_program(GRIB_GET grib_get REQUIRED)
find_program(GRIB_LS grib_ls REQUIRED)
find_program(CODES_INFO codes_info REQUIRED)
execute_process(COMMAND ${CODES_INFO} -s OUTPUT_VARIABLE grib_samples OUTPUT_STRIP_TRAILING_WHITESPACE)

set(MARIVO_GRIB_FILES ${CMAKE_BINARY_DIR}/testdata/grib CACHE INTERNAL "The GRIB test files")
set(rules_dir ${CMAKE_CURRENT_BINARY_DIR}/grib-rules)
file(MAKE_DIRECTORY ${MARIVO_GRIB_FILES} ${rules_dir})
set(grib_outputs)

# Values of a plain ni x nj grid in the order of the data: base + di * i + dj * j (integers).
function(grib_plain_values out ni nj base di dj)
  set(list)
  math(EXPR last_i "${ni} - 1")
  math(EXPR last_j "${nj} - 1")
  foreach(j RANGE ${last_j})
    foreach(i RANGE ${last_i})
      math(EXPR v "${base} + ${di} * ${i} + ${dj} * ${j}")
      list(APPEND list ${v})
    endforeach()
  endforeach()
  list(JOIN list "," joined)
  set(${out} ${joined} PARENT_SCOPE)
endfunction()

# grib_file(<name> <sample> <rules text> [POINTS lat,lon ... WHERE <grib_get -w condition>]):
# <name>.grb from the sample through grib_filter, and, with POINTS, <name>.nearest with one line
# per point: lat lon index nearestLat nearestLon nearestValue v1 v2 v3 v4.
function(grib_file name sample rules)
  cmake_parse_arguments(ARG "" "WHERE" "POINTS" ${ARGN})
  # Rewritten only when the rules change, so that the file is not made again at every configure.
  file(WRITE ${rules_dir}/${name}.rules.new "${rules}")
  configure_file(${rules_dir}/${name}.rules.new ${rules_dir}/${name}.rules COPYONLY)
  set(file ${MARIVO_GRIB_FILES}/${name}.grb)
  add_custom_command(OUTPUT ${file}
                     COMMAND ${GRIB_FILTER} -o ${file} ${rules_dir}/${name}.rules ${grib_samples}/${sample}.tmpl
                     DEPENDS ${rules_dir}/${name}.rules
                     COMMENT "GRIB test file ${name}.grb" VERBATIM)
  set(outputs ${file})
  if(ARG_POINTS)
    set(nearest ${MARIVO_GRIB_FILES}/${name}.nearest)
    list(JOIN ARG_POINTS ";" points)
    add_custom_command(OUTPUT ${nearest}
                       COMMAND ${CMAKE_COMMAND} -DGRIB_GET=${GRIB_GET} -DGRIB_LS=${GRIB_LS} -DFILE=${file}
                               -DWHERE=${ARG_WHERE} "-DPOINTS=${points}" -DOUT=${nearest}
                               -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/GribNearest.cmake
                       DEPENDS ${file} ${CMAKE_CURRENT_SOURCE_DIR}/tests/GribNearest.cmake
                       COMMENT "ecCodes' nearest points in ${name}.grb" VERBATIM)
    list(APPEND outputs ${nearest})
  endif()
  set(grib_outputs ${grib_outputs} ${outputs} PARENT_SCOPE)
endfunction()

# Lambert conformal, one forecast time: temperature 250 + 2 i + j K, and a wind of 10 m/s along
# the grid's x axis (given along the grid's axes, as NCEP's grids give it). The fine file has the
# same projection at half the spacing: its point (a, b) lies at (a/2, b/2) of the coarse grid.
set(lambert_keys "set gridDefinitionTemplateNumber=30;
set latitudeOfFirstGridPointInDegrees=51; set longitudeOfFirstGridPointInDegrees=357;
set LaDInDegrees=55; set LoVInDegrees=5; set Latin1InDegrees=55; set Latin2InDegrees=55;
set scanningMode=64;
set dataDate=20261217; set dataTime=600; set step=0;")
grib_plain_values(t 30 20 250 2 1)
grib_plain_values(ten 30 20 10 0 0)
grib_plain_values(zero 30 20 0 0 0)
grib_file(lambert regular_ll_sfc_grib2 "${lambert_keys}
set Nx=30; set Ny=20; set DxInMetres=30000; set DyInMetres=30000;
set shortName=\"2t\"; set values={${t}}; write;
set shortName=\"10u\"; set uvRelativeToGrid=1; set values={${ten}}; write;
set shortName=\"10v\"; set uvRelativeToGrid=1; set values={${zero}}; write;
" POINTS 52,0 53.3,6.2 55.01,4.99 51.5,3.7 55.6,8.9 WHERE shortName=2t)
grib_plain_values(fine 59 39 0 0 0)
grib_file(lambert-fine regular_ll_sfc_grib2 "${lambert_keys}
set Nx=59; set Ny=39; set DxInMetres=15000; set DyInMetres=15000;
set shortName=\"2t\"; set values={${fine}}; write;
")

# Rotated latitude/longitude (south pole at 35 S 10 E, as the European regional models have it):
# pressure 100000 + 30 i + 70 j Pa, with its fine twin.
set(rotated_keys "set latitudeOfFirstGridPointInDegrees=-5; set longitudeOfFirstGridPointInDegrees=352;
set latitudeOfSouthernPoleInDegrees=-35; set longitudeOfSouthernPoleInDegrees=10;
set jScansPositively=1; set shortName=\"msl\";")
grib_plain_values(p 16 12 100000 30 70)
grib_file(rotated rotated_ll_sfc_grib2 "${rotated_keys}
set Ni=16; set Nj=12;
set latitudeOfLastGridPointInDegrees=0.5; set longitudeOfLastGridPointInDegrees=359.5;
set iDirectionIncrementInDegrees=0.5; set jDirectionIncrementInDegrees=0.5;
set values={${p}}; write;
" POINTS 50.2,0.3 52.7,4.1 53.05,2.22)
grib_plain_values(fine 31 23 0 0 0)
grib_file(rotated-fine rotated_ll_sfc_grib2 "${rotated_keys}
set Ni=31; set Nj=23;
set latitudeOfLastGridPointInDegrees=0.5; set longitudeOfLastGridPointInDegrees=359.5;
set iDirectionIncrementInDegrees=0.25; set jDirectionIncrementInDegrees=0.25;
set values={${fine}}; write;
")

# Polar stereographic over the North Sea: wave height 1 + i + 3 j m, with its fine twin.
set(polar_keys "set latitudeOfFirstGridPointInDegrees=50; set longitudeOfFirstGridPointInDegrees=350;
set LaDInDegrees=60; set orientationOfTheGridInDegrees=10; set scanningMode=64; set shortName=\"swh\";")
grib_plain_values(h 14 12 1 1 3)
grib_file(polar polar_stereographic_sfc_grib2 "${polar_keys}
set Nx=14; set Ny=12; set DxInMetres=40000; set DyInMetres=40000;
set values={${h}}; write;
" POINTS 52.5,352 53.8,354.6)
grib_plain_values(fine 27 23 0 0 0)
grib_file(polar-fine polar_stereographic_sfc_grib2 "${polar_keys}
set Nx=27; set Ny=23; set DxInMetres=20000; set DyInMetres=20000;
set values={${fine}}; write;
")

# Reduced Gaussian N32 over the whole earth: temperature 250 + (k mod 60) K at point k.
set(list)
foreach(k RANGE 6113)
  math(EXPR v "250 + ${k} % 60")
  list(APPEND list ${v})
endforeach()
list(JOIN list "," values)
grib_file(reduced-gg reduced_gg_pl_32_grib2 "set shortName=\"2t\"; set values={${values}}; write;
" POINTS 0,0 45.3,7.7 -33.9,151.2 60.1,359.6 86.5,10)

# Temperature with two thirds of it missing, the edge a staircase across the grid: valid where
# i + 2 j <= 20 (j counted from the north), 280 + 2 i - j K there. The missing points are marked
# by a bitmap; in the unmarked file they are plain zeros, as some producers write them.
set(marked)
set(unmarked)
foreach(j RANGE 15)
  foreach(i RANGE 20)
    math(EXPR edge "${i} + 2 * ${j}")
    if(edge GREATER 20)
      list(APPEND marked 9999)
      list(APPEND unmarked 0)
    else()
      math(EXPR v "280 + 2 * ${i} - ${j}")
      list(APPEND marked ${v})
      list(APPEND unmarked ${v})
    endif()
  endforeach()
endforeach()
list(JOIN marked "," marked)
list(JOIN unmarked "," unmarked)
set(missing_keys "set Ni=21; set Nj=16;
set latitudeOfFirstGridPointInDegrees=65; set longitudeOfFirstGridPointInDegrees=0;
set latitudeOfLastGridPointInDegrees=50; set longitudeOfLastGridPointInDegrees=20;
set iDirectionIncrementInDegrees=1; set jDirectionIncrementInDegrees=1; set shortName=\"2t\";")
grib_file(missing regular_ll_sfc_grib2 "${missing_keys}
set bitmapPresent=1; set missingValue=9999; set values={${marked}}; write;
" POINTS 64.2,3.4 60.6,5.1 57.5,2.5)
grib_file(unmarked regular_ll_sfc_grib2 "${missing_keys}
set values={${unmarked}}; write;
")

# Spherical harmonics: coefficients, no values at points.
grib_file(spectral sh_sfc_grib2 "set shortName=\"2t\"; write;
")

# As NCEP's NAM gives it: pressure in a message of its own, then one message holding both
# components of the wind along the Lambert grid's axes (u then v): 6 m/s along x, 8 m/s along y.
grib_plain_values(p 30 20 101000 10 -20)
grib_file(nam-pressure regular_ll_sfc_grib2 "${lambert_keys}
set Nx=30; set Ny=20; set DxInMetres=30000; set DyInMetres=30000;
set shortName=\"msl\"; set values={${p}}; write;
")
grib_plain_values(six 30 20 6 0 0)
grib_plain_values(eight 30 20 8 0 0)
grib_file(nam-wind-parts regular_ll_sfc_grib2 "${lambert_keys}
set Nx=30; set Ny=20; set DxInMetres=30000; set DyInMetres=30000;
set shortName=\"10u\"; set uvRelativeToGrid=1; set values={${six}}; write;
set shortName=\"10v\"; set uvRelativeToGrid=1; set values={${eight}}; write;
")
add_executable(grib_multi_field ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/GribMultiField.cpp)
target_link_libraries(grib_multi_field PRIVATE ${ECCODES_LIBRARY})
target_include_directories(grib_multi_field PRIVATE ${ECCODES_INCLUDE_DIR})
add_custom_command(OUTPUT ${MARIVO_GRIB_FILES}/nam.grb
                   COMMAND grib_multi_field ${MARIVO_GRIB_FILES}/nam.grb ${MARIVO_GRIB_FILES}/nam-pressure.grb
                           ${MARIVO_GRIB_FILES}/nam-wind-parts.grb
                   DEPENDS grib_multi_field ${MARIVO_GRIB_FILES}/nam-pressure.grb ${MARIVO_GRIB_FILES}/nam-wind-parts.grb
                   COMMENT "GRIB test file nam.grb" VERBATIM)
list(APPEND grib_outputs ${MARIVO_GRIB_FILES}/nam.grb)

# The height of the wind waves alone (shww) on a Mercator grid, as NOAA's digital forecasts give
# the sea state: 1 + i + 2 j m.
grib_plain_values(h 20 15 1 1 2)
grib_file(mercator-waves regular_ll_sfc_grib2 "set gridDefinitionTemplateNumber=10; set Ni=20; set Nj=15;
set latitudeOfFirstGridPointInDegrees=20; set longitudeOfFirstGridPointInDegrees=280;
set latitudeOfLastGridPointInDegrees=26.159; set longitudeOfLastGridPointInDegrees=289.092;
set LaDInDegrees=20; set orientationOfTheGridInDegrees=0; set DiInMetres=50000; set DjInMetres=50000;
set scanningMode=64; set dataDate=20261217; set dataTime=0; set step=0;
set shortName=\"shww\"; set values={${h}}; write;
" POINTS 22,283 24.4,-74.1 WHERE shortName=shww)

add_custom_target(grib_test_files DEPENDS ${grib_outputs})
