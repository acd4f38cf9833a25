# TarnPDFDoc's words and page images against pdftotext and pdftoppm, which
# run as programs (poppler-utils); nothing of poppler is linked here.
tarn_benchmark(PdfBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdfBench.cpp
  DEPS TarnPDFDoc TarnCore TarnPlatform)
add_dependencies(PdfBench PdflStandIn)
