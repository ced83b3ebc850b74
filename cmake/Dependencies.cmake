# System libraries, all from Debian packages (scripts/deps.sh installs them).
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLEW REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
find_package(Threads REQUIRED)

find_path(PUGIXML_INCLUDE_DIR pugixml.hpp REQUIRED)
find_library(PUGIXML_LIBRARY pugixml REQUIRED)
add_library(qz_pugixml INTERFACE)
target_include_directories(qz_pugixml INTERFACE ${PUGIXML_INCLUDE_DIR})
target_link_libraries(qz_pugixml INTERFACE ${PUGIXML_LIBRARY})

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(qz_stb INTERFACE)
target_include_directories(qz_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# Debian's small OpenCV pair ships no CMake config; find the two modules directly.
find_path(OPENCV_INCLUDE_DIR opencv2/calib3d.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_CALIB3D_LIBRARY opencv_calib3d REQUIRED)
add_library(qz_opencv INTERFACE)
target_include_directories(qz_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(qz_opencv INTERFACE ${OPENCV_CALIB3D_LIBRARY} ${OPENCV_CORE_LIBRARY})
