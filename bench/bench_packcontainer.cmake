# Our pack container and AES against OpenSSL's AES-128-CTR and SHA-256 on the same bytes.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pellaris_benchmark(bench_packcontainer SOURCES bench_packcontainer.cpp LIBS pack OpenSSL::Crypto)
target_include_directories(bench_packcontainer PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
