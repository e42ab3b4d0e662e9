#pragma once
// What the files of TFrmBase share: the text of a caught error and the popup kinds that are
// toasts.

#include <QString>

#include <exception>

#include "uFrmBase.h"

namespace frm_base {

inline QString ErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

inline bool IsToastKind(int kind) {
    return kind == WindowKindAlarm || kind == WindowKindAlarmNotice;
}

}  // namespace frm_base
