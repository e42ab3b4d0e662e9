// The demo web application's shared script: which bridge functions the client bound, their
// values, the callbacks the client calls, and popups opened by window name.
'use strict';

const demo = (() => {
    // Functions answered at once that take no argument.
    const plainGetters = [
        'pcFuncIsLogOn', 'pcFuncGetClientType', 'pcFuncGetDeviceMacAddress', 'pcFuncGetDeviceId',
        'pcFuncGetDeviceName', 'pcFuncGetInstallLang', 'pcFuncGetAppVersion', 'pcFuncGetOSVersion',
        'pcFuncGetIdleTimePC', 'pcFuncGetPlaceTypeForZUVB', 'pcFuncGetUserDbclickAction',
        'pcFuncGetUseNotify', 'pcFuncGetNotifyPopupTime', 'pcFuncGetUseNotifyFavoriteLogon',
        'pcFuncGetUseNotifyFavoriteLogonMobile', 'pcFuncGetUseNotifyMyDeptLogon',
        'pcFuncGetUseNotifyTalkNewMessage', 'pcFuncGetIsTalkContentPreview',
        'pcFuncGetIsViewNewTalk', 'pcFuncGetValueViewNewTalk', 'pcFuncGetUseNotifyNoteReceived',
        'pcFuncGetIsNoteContentPreview', 'pcFuncGetUseNotifyNoteViewOK', 'pcFuncGetIsViewNewNote',
        'pcFuncGetValueViewNewNote', 'pcFuncGetUseNotifyMemoReceived',
        'pcFuncGetIsMemoContentPreview', 'pcFuncGetUseNotifyMemoReply', 'pcFuncGetIsViewNewMemo',
        'pcFuncGetValueViewNewMemo', 'pcFuncIsOpenFolderAfterFileDownload', 'pcFuncGetZoomLevel',
        'pcFuncGetAppLock', 'pcFuncGetTabMenuPriority', 'pcFuncGetInUseRovintaServer',
        'pcFuncGetInUseRovintaViewer',
    ];
    // Functions answered at once about a window, asked about the page's own window.
    const windowGetters = [
        'pcFuncGetIsExistWindow', 'pcFuncGetCaption', 'pcFuncGetFormColor',
        'pcFuncGetIsOnlyBorderForm', 'pcFuncGetIsActiveWindow', 'pcFuncGetFormSize',
    ];
    // Forwarded functions: they answer true at once and do their work afterwards. SELF stands for
    // the page's own window name.
    const postitColours = ['#fff4a3', '#5c4a00', '#f2e48a', '#fff4a3', '#5c4a00', '#e6d77a',
        '#5c4a00', '#fffbe0', '#5c4a00', '#f2e48a', '#5c4a00', '#fff4a3', '#5c4a00', '#e6d77a',
        '#fff4a3', '#5c4a00'].join(':');
    const forwardedCalls = [
        ['Flash my window', 'pcFuncFlashWindow', ['SELF', true]],
        ['Stop flashing', 'pcFuncFlashWindow', ['SELF', false]],
        ['Flash the main window', 'pcFuncFlashWindowMainForm', [true]],
        ['Shake my window', 'pcFuncShakeWindow', ['SELF', true]],
        ['Shake, no sound', 'pcFuncShakeWindow', ['SELF', false]],
        ['Bring to front', 'pcFuncBringToFront', ['SELF']],
        ['Bring to front, inactive', 'pcFuncBringToFrontInactive', ['SELF']],
        ['Caption "데모 창"', 'pcFuncChangeCaption', ['SELF', '데모 창']],
        ['Post-it colours', 'pcFuncChangeFormColor', ['SELF', postitColours]],
        ['Application colours', 'pcFuncChangeAppFormColor', [postitColours]],
        ['Only the border', 'pcFuncChangeOnlyBorderForm', ['SELF', true]],
        ['Full caption', 'pcFuncChangeOnlyBorderForm', ['SELF', false]],
        ['Size 500 x 600', 'pcFuncChangeFormSize', ['SELF', 1, 1, 500, 600, 300, 300, 0, 0]],
        ['Move with the mouse', 'pcFuncSysCommandMoveForm', ['SELF']],
        ['Close my window', 'pcFuncCloseForm', ['SELF']],
        ['Zoom 125 %', 'pcFuncSetZoomLevel', [125]],
        ['Zoom 100 %', 'pcFuncSetZoomLevel', [100]],
        ['Tray balloon', 'pcFuncShowBalloonTrayIcon', ['데모 서버의 알림입니다.', 1]],
        ['About window', 'pcFuncOpenAboutForm', []],
    ];
    // The functions of the page that the client calls.
    const callbacks = [
        'onWorkAfterLoadedMain', 'onActiveWindow', 'onChangeOnlyBorderForm',
        'onCaptureRectangleOrClipboardPaste', 'onStartMultiDownloadFile', 'onDownloadUpdated',
        'onBeforeUnloadDialog', 'onRovintaStartServer', 'onRovintaStopServer',
        'onRovintaStartViewer', 'onRovintaStopViewer', 'onRovintaServerEvent',
        'onRovintaViewerEvent', 'onSendMessageP2P', 'onLargeFileTrasferEvent',
        'requestSelectUserForm', 'onInternetConnected', 'notifyMobile',
        'requestSubStatusAutoAway', 'onShowMyProfile', 'requestPwdConfirm', 'onEPKIAuth',
        'onOpenNoticePage', 'openShortcutkeyInfo', 'listDevice', 'removeDevice',
    ];
    // Popups by window name: kind[:id]@flags@width:height:minWidth:minHeight.
    const popups = [
        ['Talk', 'chat:demo-1@0:0:0@384:562:250:300'],
        ['Talk, inactive', 'chat:demo-2@0:i:0@384:562:250:300'],
        ['My profile', 'viewmyprofile@0:0:0@360:480:0:0'],
        ['Write a memo', 'writememo:1@0:0:0@420:520:300:300'],
        ['Message box (owner-modal)', 'msgbox:1@m:0:0@320:180:0:0'],
        ['Notice toast', 'alarm@0:0:0@250:88:0:0'],
        ['Shortcut keys', 'shortcutkey@0:0:0@400:500:0:0'],
        ['Unknown kind (external browser)', 'nosuchkind@0:0:0@400:400:0:0'],
    ];

    function element(tag, text, className) {
        const node = document.createElement(tag);
        if (text !== undefined) {
            node.textContent = text;
        }
        if (className) {
            node.className = className;
        }
        return node;
    }

    function log(text) {
        const list = document.getElementById('callback-log');
        if (!list) {
            return;
        }
        const stamp = new Date().toISOString().substring(11, 23);
        list.appendChild(element('li', stamp + '  ' + text));
    }

    function describe(value) {
        return typeof value === 'string' ? JSON.stringify(value) : String(value);
    }

    function hasBridge() {
        return typeof window.pcFuncIsLogOn === 'function';
    }

    function showBridgeState() {
        const state = document.getElementById('bridge-state');
        if (state) {
            state.textContent = hasBridge()
                ? 'The client has bound its functions on this page.'
                : 'No client functions here (an ordinary browser, or an address the client does not serve).';
        }
    }

    function showImmediateValues(windowName) {
        const table = document.getElementById('immediate-values');
        if (!table) {
            return;
        }
        const calls = plainGetters.map((name) => [name, []])
            .concat(windowGetters.map((name) => [name, [windowName]]));
        for (const [name, args] of calls) {
            const row = element('tr');
            row.appendChild(element('td', name + '(' + args.map(describe).join(', ') + ')'));
            let value = 'not bound';
            if (typeof window[name] === 'function') {
                try {
                    value = describe(window[name](...args));
                } catch (error) {
                    value = 'threw ' + error;
                }
            }
            row.appendChild(element('td', value));
            table.appendChild(row);
        }
    }

    function defineCallbacks() {
        for (const name of callbacks) {
            window[name] = (...args) => log(name + '(' + args.map(describe).join(', ') + ')');
        }
        // The lock page's password is checked by the server and the answer given to the client.
        window.requestPwdConfirm = async (fullId, password, kind) => {
            log('requestPwdConfirm(' + describe(fullId) + ', (' + password.length +
                ' characters), ' + describe(kind) + ')');
            let result = 0;
            try {
                const reply = await fetch('/nemrix/api/confirm-password',
                    { method: 'POST', credentials: 'same-origin', body: password });
                result = (await reply.json()).RESULT;
            } catch (error) {
                log('The password could not be checked: ' + error);
            }
            if (typeof window.pcFuncResponsePwdConfirm === 'function') {
                window.pcFuncResponsePwdConfirm(result, fullId, kind, password);
            }
        };
    }

    // The lock section: the temporary lock's PIN and the two locks.
    function showLockButtons() {
        const calls = [
            ['set-pin', 'pcFuncSetAppLockSimplePwd', () => [document.getElementById('pin').value]],
            ['lock-simple', 'pcFuncSetAppLockSimple', () => [true]],
            ['lock', 'pcFuncSetAppLock', () => [true]],
        ];
        for (const [id, name, args] of calls) {
            const button = document.getElementById(id);
            if (!button) {
                continue;
            }
            button.addEventListener('click', () => {
                if (typeof window[name] !== 'function') {
                    log(name + ' is not bound');
                    return;
                }
                // The PIN itself stays out of the log.
                log(name + ' returned ' + describe(window[name](...args())));
            });
        }
    }

    async function showUser() {
        const place = document.getElementById('user');
        if (!place) {
            return;
        }
        try {
            const reply = await (await fetch('/nemrix/api/user', { credentials: 'same-origin' })).json();
            if (reply.RESULT !== 'SUCCESS') {
                place.textContent = 'Not logged on.';
                return;
            }
            const info = reply.USER_INFO || {};
            place.textContent = (info.NUR_NIC || '') + ' (' + reply.FULL_ID + '), ' + (info.NGP_NAME || '');
        } catch (error) {
            place.textContent = 'The user could not be read: ' + error;
        }
    }

    async function callAgent(command) {
        const output = document.getElementById('agent-reply');
        try {
            const request = await fetch('/nemrix/api/agent-request?command=' + command,
                { credentials: 'same-origin' });
            const body = await request.text();
            if (!request.ok) {
                output.textContent = 'The server made no request: ' + body;
                return;
            }
            const agentPort = document.getElementById('agent-port').value || '57880';
            const reply = await fetch('http://127.0.0.1:' + agentPort + '/agent/work', {
                method: 'POST', headers: { 'Content-Type': 'application/json' }, body,
            });
            output.textContent = await reply.text();
        } catch (error) {
            output.textContent = 'The service agent did not answer: ' + error;
        }
    }

    function start(windowName) {
        defineCallbacks();
        document.addEventListener('DOMContentLoaded', () => {
            const name = document.getElementById('window-name');
            if (name) {
                name.textContent = window.name || '(none)';
            }
            showBridgeState();
            showImmediateValues(windowName);
            showPopupButtons();
            showForwardedButtons(windowName);
            showLockButtons();
            showUser();
            for (const command of ['info', 'applogin']) {
                const button = document.getElementById('agent-' + command);
                if (button) {
                    button.addEventListener('click', () => callAgent(command));
                }
            }
        });
    }

    return { start, log };
})();
