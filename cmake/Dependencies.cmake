find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
# Whole-buffer Flate compression; zlib stays for streaming and decoding.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
# Installed fonts (substitutes for fonts without a program) are found
# through fontconfig, never by a path of our own. Linked by its library
# alone: its header needs none of the include folders pkg-config lists.
pkg_check_modules(FONTCONFIG REQUIRED fontconfig)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
# The cryptography toolkit computes its digests and ciphers with the
# system's libcrypto (its records, encodings and protocols are its own).
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto>=3.0)
# The PKCS #11 interface (types, constants, function list) as p11-kit's
# development package installs it below the system include folder; only
# that self-contained header is used: token modules are loaded at run time
# from the path the caller gives.
pkg_check_modules(P11KIT REQUIRED p11-kit-1)
# AGG ships headers and a static library; only the headers and a few
# sources are needed by the rasterizer.
find_path(AGG_INCLUDE_DIR agg_basics.h PATH_SUFFIXES agg2 REQUIRED)
# The curve flatteners' subdivision lives in AGG's library; the position-
# independent build goes into the plug-in.
find_library(AGG_LIBRARY NAMES agg_pic agg REQUIRED)
