target_sources(zov_svga PRIVATE svga_util.cpp svga2zov_tool.cpp)
target_link_libraries(zov_svga PRIVATE PkgConfig::LIBARCHIVE ZLIB::ZLIB)
