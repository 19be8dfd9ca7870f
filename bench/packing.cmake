# Packing throughput of 750 × 1334 frames on eight workers (not a test: run it by hand).
add_executable(pack_bench pack_bench.cpp)
target_link_libraries(pack_bench PRIVATE zov_engine)
