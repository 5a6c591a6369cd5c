# The web page: the program built to WebAssembly with the browser backend, the
# picker's boundedness test as a small module of its own, and the page's files,
# together in one static folder, site/, that any static host can serve.
set(CGAJULIA_SITE ${CMAKE_BINARY_DIR}/site)

# Every wait in the program (the final key, the tone, each frame) unwinds to
# the browser's event loop and rewinds after; the tracer's recursion, 1000 deep,
# is saved on the way.
target_link_options(cgajulia PRIVATE
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=1048576
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sFILESYSTEM=0)
set_target_properties(cgajulia PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CGAJULIA_SITE})

# The picker's locus, drawn in a worker so the page stays free for the program.
add_executable(cgajulia_locus web/locus.cpp)
target_link_libraries(cgajulia_locus PRIVATE cgajulia_engine)
target_link_options(cgajulia_locus PRIVATE
  -sENVIRONMENT=worker
  -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=_LocusRow)
set_target_properties(cgajulia_locus PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CGAJULIA_SITE} OUTPUT_NAME locus)

foreach(file index.html page.js page.css locus_worker.js)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${CGAJULIA_SITE}/${file} COPYONLY)
endforeach()
