# The Windows build: Quillmont.dll (dsp, fx, engine, plug-in shell on the
# Windows layers of platform/), the headless host qmrender.exe, and the
# suites that run under wine. Included by the top-level CMakeLists.txt when
# the toolchain targets Windows.

# Generated data from the Linux build: the factory bank and built-in bitmaps
# go into the DLL's resources, the wave ROM and the skins into its folder.
set(QM_FACTORY_BANK_FILE ${QM_HOST_BUILD_DIR}/resources/FactoryBank.bin)
set(QM_BITMAP_DIR ${QM_HOST_BUILD_DIR}/resources/bitmaps)
set(host_bundle ${QM_HOST_BUILD_DIR}/Quillmont)
add_custom_target(qm_bundle_data ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${host_bundle}/QMWaveRom._dt ${QM_BUNDLE_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${host_bundle}/QMSkins ${QM_BUNDLE_DIR}/QMSkins
  COMMENT "Copying the wave ROM and the skins from ${host_bundle}")
# The names the Linux build gives the generators' targets.
add_custom_target(qm_wave_rom DEPENDS qm_bundle_data)
add_custom_target(qm_factory_bank)
add_custom_target(qm_skins)

add_subdirectory(platform/vst2)
add_subdirectory(platform/os)
add_subdirectory(platform/gui)
add_subdirectory(dsp)
add_subdirectory(fx)
add_subdirectory(engine)
add_subdirectory(plugin)
add_subdirectory(editor)
add_subdirectory(tools/qmrender)

if(QM_BUILD_TESTS)
  enable_testing()
  # Debian's GoogleTest sources, built with this toolchain.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # (it defines GTest::gtest, GTest::gtest_main and GTest::gmock itself)
  include(GoogleTest)
  add_subdirectory(tests/dsp)
  add_subdirectory(tests/fx)
  add_subdirectory(tests/engine)
  add_subdirectory(tests/plugin)
  add_subdirectory(tests/windows)
endif()
