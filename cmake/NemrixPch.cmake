# Precompiled headers: most of a translation unit's compile time goes to parsing the standard
# library's, Qt's and GoogleTest's headers. A handful of donor targets precompile them once per
# build, and every library and test of the project reuses the donor whose flags match its own.
# A precompiled header is only used when the defines it sees and the code model (-fPIC or not)
# match those it was made with; the compiler otherwise parses the headers as text, so the
# donors are split along those lines: Qt or not, GoogleTest or not.
set(NEMRIX_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string>
    <string_view> <system_error> <thread> <utility> <variant> <vector>)
set(NEMRIX_PCH_QT
    <QApplication> <QByteArray> <QCheckBox> <QCoreApplication> <QDateTime> <QDir>
    <QElapsedTimer> <QEventLoop> <QFile> <QFileInfo> <QGuiApplication> <QHBoxLayout> <QImage>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QKeyEvent> <QLabel> <QLineEdit> <QMenu>
    <QMouseEvent> <QObject> <QPainter> <QPointer> <QPushButton> <QRegularExpression> <QScreen>
    <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer> <QUrl>
    <QVBoxLayout> <QWebEnginePage> <QWebEngineProfile> <QWebEngineView> <QWidget> <QWindow>)
set(NEMRIX_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)

# Targets made by nemrix_library and nemrix_test get their precompiled header at the end of the
# configuration (nemrix_pch_apply), once everything they link is known.
function(nemrix_pch target)
    if(NEMRIX_PCH)
        set_property(GLOBAL APPEND PROPERTY NEMRIX_PCH_TARGETS ${target})
    endif()
endfunction()

# Whether a target compiles against Qt: Qt's defines and -fPIC come with what it links,
# directly or through a library's public links (link-only entries bring no headers).
function(nemrix_pch_uses_qt target out)
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen "")
    while(pending)
        list(POP_FRONT pending lib)
        if(lib MATCHES "^Qt6::")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(lib IN_LIST seen OR NOT TARGET ${lib})
            continue()
        endif()
        list(APPEND seen ${lib})
        get_target_property(libs ${lib} INTERFACE_LINK_LIBRARIES)
        foreach(next IN LISTS libs)
            if(next AND NOT next MATCHES "^\\$<")
                list(APPEND pending ${next})
            endif()
        endforeach()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# One donor: an empty library compiled with the same flags as its users, holding the header.
function(nemrix_pch_donor donor qt test)
    if(TARGET ${donor})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n")
    add_library(${donor} STATIC ${source})
    nemrix_warnings(${donor})
    set(headers ${NEMRIX_PCH_STD})
    if(qt)
        # The header is valid for a user only with every define it was made with, and each Qt
        # module linked adds its own: the donor takes the other modules' folders, not their
        # defines, so that whatever modules a user links, it has at least Qt Core's.
        set(modules Gui Widgets Network WebEngineCore WebEngineWidgets)
        find_package(Qt6 REQUIRED COMPONENTS Core ${modules})
        target_link_libraries(${donor} PRIVATE Qt6::Core)
        foreach(module IN LISTS modules)
            target_include_directories(${donor} SYSTEM PRIVATE
                $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        endforeach()
        list(APPEND headers ${NEMRIX_PCH_QT})
    endif()
    if(test)
        find_package(GTest REQUIRED)
        target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
        target_compile_options(${donor} PRIVATE ${NEMRIX_TEST_COMPILE_OPTIONS})
        list(APPEND headers ${NEMRIX_PCH_TEST})
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

function(nemrix_pch_apply)
    get_property(targets GLOBAL PROPERTY NEMRIX_PCH_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
        nemrix_pch_uses_qt(${target} qt)
        if(pic AND NOT qt)
            # Libraries without Qt read little beyond the standard library: a header of their
            # own would cost about as much as it saves, and a hundred megabytes each.
            continue()
        endif()
        # The programs are nemrix_test's, which link GoogleTest (and take its defines).
        get_target_property(type ${target} TYPE)
        set(test FALSE)
        set(donor nemrix_pch)
        if(qt)
            string(APPEND donor _qt)
        endif()
        if(type STREQUAL "EXECUTABLE")
            set(test TRUE)
            string(APPEND donor _test)
        endif()
        nemrix_pch_donor(${donor} ${qt} ${test})
        # GCC 12's flow warnings on inlined std::string code come and go with the order the
        # headers were read in: warnings with a precompiled header, errors without.
        target_compile_options(${target} PRIVATE ${NEMRIX_FLOW_WARNINGS_NOT_ERRORS})
        set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${donor})
        # A header the compiler cannot use is reported, not fatal. Parsed as text instead, its
        # list needs the donor's include folders (WebEngine's among them): a target without
        # them then fails to build, so a mismatch shows rather than costing time unseen.
        set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS
            -Winvalid-pch -Wno-error=invalid-pch)
    endforeach()
endfunction()
