#pragma once
// TCommonClass: the common routines of the client and the launcher. Each topic has its own
// header (uCommon_<topic>.h) and source file; include the topic headers you use. This header
// gathers them all.

#include "uCommon_autorun.h"
#include "uCommon_browser.h"
#include "uCommon_color.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_handover.h"
#include "uCommon_idle.h"
#include "uCommon_image.h"
#include "uCommon_log.h"
#include "uCommon_loopback.h"
#include "uCommon_machine.h"
#include "uCommon_network.h"
#include "uCommon_process.h"
#include "uCommon_proxy.h"
#include "uCommon_shell.h"
#include "uCommon_system.h"
#include "uCommon_text.h"
#include "uCommon_window.h"
