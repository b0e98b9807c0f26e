# What the programs of the 64-bit Windows build need beside them, put there by
# this build itself: into the build's bin/ (where the tests under Wine run
# them) and, installed, into bin/ again.
#   - Qt's libraries and plugins, from the Qt of TALPEX_WINDOWS_QT: the
#     platforms (the system's windows; offscreen, for runs without a
#     display), the Windows style and the image formats;
#   - the compiler's runtime, which Qt's libraries are linked against (the
#     toolkit's own programs and libraries carry theirs inside);
#   - Qt's texts in Brazilian Portuguese (Debian's qt6-translations-l10n),
#     in translations/, where the console looks for them first.
# Every file is stripped of its debugging sections on the way (the
# compiler's C++ runtime carries some twenty megabytes of them).
set(qt_bin ${TALPEX_WINDOWS_QT}/bin)
set(qt_plugins ${TALPEX_WINDOWS_QT}/plugins)
set(runtime_files)  # source;destination folder under bin/, pairwise

foreach(module Core Gui Widgets)
  list(APPEND runtime_files ${qt_bin}/Qt6${module}.dll .)
endforeach()
foreach(plugin platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle
               imageformats/qico imageformats/qgif imageformats/qjpeg)
  get_filename_component(folder ${plugin} DIRECTORY)
  list(APPEND runtime_files ${qt_plugins}/${plugin}.dll ${folder})
endforeach()
foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The compiler's runtime ${library} was not found (${found})")
  endif()
  list(APPEND runtime_files ${found} .)
endforeach()
set(TALPEX_QT_TRANSLATIONS /usr/share/qt6/translations
    CACHE PATH "Qt's translations (Debian's qt6-translations-l10n)")
if(NOT EXISTS ${TALPEX_QT_TRANSLATIONS}/qtbase_pt_BR.qm)
  message(FATAL_ERROR "qtbase_pt_BR.qm is not in ${TALPEX_QT_TRANSLATIONS}: "
                      "install qt6-translations-l10n (scripts/install-wine.sh)")
endif()
list(APPEND runtime_files ${TALPEX_QT_TRANSLATIONS}/qtbase_pt_BR.qm translations)

# Qt's test library: beside the window tests in the build, not installed.
set(test_runtime_files ${qt_bin}/Qt6Test.dll .)

set(deployed)
set(all_files ${runtime_files} ${test_runtime_files})
list(LENGTH all_files count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET all_files ${i} source)
  list(GET all_files ${j} folder)
  get_filename_component(name ${source} NAME)
  set(target ${CMAKE_BINARY_DIR}/bin/${folder}/${name})
  if(name MATCHES "\\.dll$")
    set(copy ${CMAKE_STRIP} --strip-debug -o ${target} ${source})
  else()
    set(copy ${CMAKE_COMMAND} -E copy ${source} ${target})
  endif()
  add_custom_command(OUTPUT ${target}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/${folder}
                     COMMAND ${copy}
                     DEPENDS ${source}
                     COMMENT "Deploying ${folder}/${name}")
  list(APPEND deployed ${target})
  if(NOT source IN_LIST test_runtime_files)
    install(FILES ${target} DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
  endif()
endforeach()
add_custom_target(windows_runtime ALL DEPENDS ${deployed})
