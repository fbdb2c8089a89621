# The format readers' fuzzers, each run for 10 seconds in the tests from the small seeds beside
# them; what they find goes to the build tree, not the seeds.
function(fl_add_format_fuzzer name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE fl_formats)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(FENNERLODE_TESTS)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name} COMMAND ${name} -max_total_time=10 ${FL_FUZZ_LIMITS} -max_len=8192 -timeout=10
                                  ${corpus} ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${ARGV1})
  endif()
endfunction()

fl_add_format_fuzzer(tga_fuzz tga)
fl_add_format_fuzzer(jpeg_fuzz jpeg)
fl_add_format_fuzzer(png_fuzz png)
fl_add_format_fuzzer(md3_fuzz md3)
fl_add_format_fuzzer(animation_fuzz animation)
fl_add_format_fuzzer(shader_fuzz shader)
# Shaders found are also evaluated stage by stage.
target_link_libraries(shader_fuzz PRIVATE fl_game)
