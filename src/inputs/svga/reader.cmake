target_sources(zov_svga PRIVATE svga_util.cpp)
target_link_libraries(zov_svga PRIVATE PkgConfig::LIBARCHIVE ZLIB::ZLIB)
