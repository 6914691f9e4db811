# Precompiled headers shared by every target of a kind.
#
# Nearly every translation unit here parses the same 130,000 lines of Qt and of
# the C++20 library before its own code; a test also parses GoogleTest and
# GoogleMock. Two host targets build those headers once:
#   ks_pch_widgets  Qt Core, Gui, Widgets, nlohmann-json and the std headers
#   ks_pch_test     the same plus GoogleTest and GoogleMock
# and every library, test and benchmark that can see the same headers reuses
# one of them. A host carries only the definitions that every user has, so a
# user's own extra definitions (QT_DBUS_LIB, QT_TESTCASE_SOURCEDIR, ...) do not
# invalidate it; QtTest stays out of the header for that reason. Should GCC
# ever refuse a header (-Winvalid-pch says so), the file is parsed as text and
# the build is only slower, never different.
option(KS_USE_PCH "Share precompiled headers across targets" ON)

set(KS_PCH_WIDGETS_HEADERS
  <algorithm> <atomic> <cmath> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <unordered_map> <utility> <vector>
  <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDebug>
  <QtCore/QDir> <QtCore/QElapsedTimer> <QtCore/QFile> <QtCore/QFileInfo>
  <QtCore/QHash> <QtCore/QList> <QtCore/QMap> <QtCore/QMutex> <QtCore/QObject>
  <QtCore/QPointer> <QtCore/QRegularExpression> <QtCore/QSaveFile>
  <QtCore/QSet> <QtCore/QString> <QtCore/QStringList> <QtCore/QTemporaryDir>
  <QtCore/QTextStream> <QtCore/QThread> <QtCore/QTimer> <QtCore/QVariant>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage>
  <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QPixmap>
  <QtWidgets/QCheckBox> <QtWidgets/QComboBox>
  <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QTreeWidget>
  <QtWidgets/QWidget>
  <nlohmann/json.hpp>)
set(KS_PCH_TEST_HEADERS ${KS_PCH_WIDGETS_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

if(KS_USE_PCH)
  add_library(ks_pch_widgets OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
  target_link_libraries(ks_pch_widgets PRIVATE Qt6::Widgets nlohmann_json::nlohmann_json)
  target_precompile_headers(ks_pch_widgets PRIVATE ${KS_PCH_WIDGETS_HEADERS})
  set_target_properties(ks_pch_widgets PROPERTIES AUTOMOC OFF)
endif()


# The targets a target links: its own link list and what the project's
# libraries in it pass on. COMPILE_ONLY leaves out what a library links
# privately ($<LINK_ONLY:...>), which its users link but do not compile against.
function(_ks_link_closure tgt outvar)
  cmake_parse_arguments(C "COMPILE_ONLY" "" "" ${ARGN})
  set(seen ${${outvar}})
  get_target_property(libs ${tgt} LINK_LIBRARIES)
  get_target_property(ilibs ${tgt} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(NOT lib OR lib MATCHES "NOTFOUND$")
      continue()
    endif()
    if(lib MATCHES "^\\$<LINK_ONLY:(.*)>$")
      if(C_COMPILE_ONLY)
        continue()
      endif()
      set(lib "${CMAKE_MATCH_1}")
    endif()
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib} AND lib MATCHES "^ks_")
      if(C_COMPILE_ONLY)
        _ks_link_closure(${lib} seen COMPILE_ONLY)
      else()
        _ks_link_closure(${lib} seen)
      endif()
    endif()
  endforeach()
  set(${outvar} ${seen} PARENT_SCOPE)
endfunction()

function(_ks_targets_below dir outvar)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    _ks_targets_below(${sub} more)
    list(APPEND here ${more})
  endforeach()
  set(${outvar} ${here} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists.
function(ks_apply_pch)
  if(NOT KS_USE_PCH)
    return()
  endif()
  _ks_targets_below(${PROJECT_SOURCE_DIR} all)
  if(TARGET GTest::gtest)
    add_library(ks_pch_test OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
    target_link_libraries(ks_pch_test PRIVATE GTest::gtest GTest::gmock Qt6::Widgets nlohmann_json::nlohmann_json)
    target_precompile_headers(ks_pch_test PRIVATE ${KS_PCH_TEST_HEADERS})
    set_target_properties(ks_pch_test PROPERTIES AUTOMOC OFF)
  endif()
  foreach(tgt IN LISTS all)
    if(tgt MATCHES "^ks_pch_")
      continue()
    endif()
    get_target_property(type ${tgt} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own ${tgt} PRECOMPILE_HEADERS)
    get_target_property(reuse ${tgt} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(fuzzed ${tgt} KS_FUZZ_INSTRUMENTED)
    if(own OR reuse OR fuzzed)
      continue()
    endif()
    set(closure "")
    _ks_link_closure(${tgt} closure COMPILE_ONLY)
    if(NOT "Qt6::Widgets" IN_LIST closure)
      continue()
    endif()
    if("GTest::gtest" IN_LIST closure OR "ks_testmain" IN_LIST closure)
      target_precompile_headers(${tgt} REUSE_FROM ks_pch_test)
    else()
      target_precompile_headers(${tgt} REUSE_FROM ks_pch_widgets)
    endif()
  endforeach()
endfunction()
