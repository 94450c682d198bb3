# cmake -DSEEDS=zarv-fuzz-seeds -DCORPUS=fuzz/corpus -DOUT=DIR -P check_corpus.cmake
# Writes the seeds afresh (the generator checks that each one converts) and
# fails when a committed seed differs from them or is missing. Seeds that
# were committed by hand, beside the generated ones, are left alone.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${SEEDS} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zarv-fuzz-seeds failed")
endif()
file(GLOB_RECURSE generated RELATIVE ${OUT} ${OUT}/*)
set(stale "")
foreach(seed IN LISTS generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${seed} ${CORPUS}/${seed} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale ${seed})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "fuzz/corpus is out of date (run zarv-fuzz-seeds fuzz/corpus): ${stale}")
endif()
list(LENGTH generated count)
message(STATUS "${count} generated seeds match fuzz/corpus")
