# The protections every shipped program is built with, on every build and
# not only when a distribution asks for them: a canary in every function
# with an array or an address taken (-fstack-protector-strong), the C
# library's checked string and memory calls (_FORTIFY_SOURCE, which needs
# the optimiser), a probe of every page a large stack frame spans
# (-fstack-clash-protection), the relocations resolved at start-up and then
# made read-only (-z relro -z now), and the branch-target marks of the
# processor: endbr on x86 (-fcf-protection), BTI and return-address
# signing on 64-bit ARM (-mbranch-protection=standard). The Windows images
# are linked for address-space randomisation and no-execute data instead,
# in platform/windows/CMakeLists.txt.
#
# They go on qv_project_flags, and so on our own targets alone. A
# distribution passes its own choice in CXXFLAGS and LDFLAGS, which CMake
# puts before a target's options on the command line; a protection the
# distribution names there, switched on or off, is left to it, so that its
# flags still win.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

add_library(qv_hardening INTERFACE)
target_link_libraries(qv_project_flags INTERFACE qv_hardening)

# The flags the distribution (or the user) passed, compile and link, as
# CMake uses them (a Debian build passes CPPFLAGS inside CXXFLAGS).
set(qv_given_compile_flags "${CMAKE_CXX_FLAGS}")
foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND qv_given_compile_flags " ${CMAKE_CXX_FLAGS_${config}}")
endforeach()
set(qv_given_link_flags "${CMAKE_EXE_LINKER_FLAGS}")

# qv_harden_compile(PATTERN FLAG...): FLAG... on our compiles, unless the
# given flags already match PATTERN or the compiler does not take them.
function(qv_harden_compile pattern)
    if(qv_given_compile_flags MATCHES "${pattern}")
        message(STATUS "Hardening: ${ARGN} left to the flags given")
        return()
    endif()
    string(MAKE_C_IDENTIFIER "QV_CXX_HAS${ARGN}" result)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS "-Werror")
    check_cxx_compiler_flag("${ARGN}" ${result})
    if(${result})
        target_compile_options(qv_hardening INTERFACE ${ARGN})
    else()
        message(STATUS "Hardening: ${CMAKE_CXX_COMPILER_ID} does not take ${ARGN}")
    endif()
endfunction()

if(EMSCRIPTEN)
    # WebAssembly has no native stack or code pages to protect: the
    # browser's sandbox and the module's own bounds checks stand for them.
    return()
endif()

qv_harden_compile("-f(no-)?stack-protector" -fstack-protector-strong)
if(WIN32 AND QV_CXX_HAS_fstack_protector_strong)
    # mingw-w64 keeps the canary's guard and failure call in libssp, which
    # the driver links (statically, as everything) only when the link is
    # given the flag too.
    target_link_options(qv_hardening INTERFACE -fstack-protector-strong)
endif()
if(NOT WIN32)
    # Windows probes every page of a large frame already (___chkstk_ms), and
    # GCC 12 for mingw-w64 fails on the flag (in seh_emit_stackalloc).
    qv_harden_compile("-f(no-)?stack-clash-protection" -fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86|x86)$")
    qv_harden_compile("-fcf-protection" -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    qv_harden_compile("-mbranch-protection" -mbranch-protection=standard)
endif()

# _FORTIFY_SOURCE=3 checks calls whose buffer size is known only at run
# time; a compiler without __builtin_dynamic_object_size has level 2 alone.
# Only optimised code is checked: without the optimiser the sizes are not
# known, and the C library warns.
if(QV_SANITIZE)
    # AddressSanitizer checks every access itself, and takes the place of
    # the C library's checked calls.
elseif(NOT qv_given_compile_flags MATCHES "_FORTIFY_SOURCE")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles(
        "int main(int count, char** values) { return __builtin_dynamic_object_size(values[count - 1], 0) != 0; }"
        QV_CXX_HAS_DYNAMIC_OBJECT_SIZE)
    set(level 2)
    if(QV_CXX_HAS_DYNAMIC_OBJECT_SIZE)
        set(level 3)
    endif()
    # The C library may define its own level already (a distribution's
    # compiler does so by default): ours replaces it, without a warning.
    target_compile_options(qv_hardening INTERFACE
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")
else()
    message(STATUS "Hardening: _FORTIFY_SOURCE left to the flags given")
endif()

if(NOT WIN32)
    if(NOT qv_given_link_flags MATCHES "(-z,?|-z )(no)?relro")
        target_link_options(qv_hardening INTERFACE -Wl,-z,relro)
    endif()
    if(NOT qv_given_link_flags MATCHES "(-z,?|-z )(now|lazy)")
        target_link_options(qv_hardening INTERFACE -Wl,-z,now)
    endif()
endif()
