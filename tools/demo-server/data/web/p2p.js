// The demo web application's side of P2P transfer: the client's packets go to the other user's
// page through the server's channel and come in through pcFuncSocketIOP2P; who is online reaches
// the client; each other user gets a "send files to ..." action; the send window's recipient
// chooser.
'use strict';

const p2p = (() => {
    let me = null;
    let users = [];
    let lastOnline = '';
    let connected = false;

    function call(name, ...args) {
        if (typeof window[name] === 'function') {
            return window[name](...args);
        }
        return undefined;
    }

    function onlineJson(uids) {
        const members = {};
        for (const uid of uids) {
            members[uid] = '';
        }
        return JSON.stringify(members);
    }

    async function post(args) {
        try {
            const reply = await fetch('/nemrix/api/channel/send', {
                method: 'POST', credentials: 'same-origin',
                headers: { 'Content-Type': 'application/json' },
                body: JSON.stringify({ args }),
            });
            if (!reply.ok) {
                demo.log('channel refused a packet: ' + reply.status + ' ' + await reply.text());
            }
        } catch (error) {
            demo.log('channel send failed: ' + error);
        }
    }

    async function pollLoop() {
        for (;;) {
            try {
                const reply = await fetch('/nemrix/api/channel/poll' + (connected ? '?wait=1' : ''),
                    { credentials: 'same-origin' });
                if (!reply.ok) {
                    throw new Error('status ' + reply.status);
                }
                const body = await reply.json();
                if (!connected) {
                    connected = true;
                    call('pcFuncSetClientIP', body.CLIENT_IP || '');
                    call('pcFuncSocketIOConnect', 0, 0);
                }
                const online = body.ONLINE.slice().sort().join(',');
                if (online !== lastOnline) {
                    call('pcFuncOnlineMembers', onlineJson(body.ONLINE), '{}', '{}', '{}');
                    showUsers(body.ONLINE);
                    lastOnline = online;
                }
                for (const message of body.MESSAGES) {
                    call('pcFuncSocketIOP2P', ...message.args.slice(0, 7));
                }
            } catch (error) {
                demo.log('channel: ' + error);
                if (connected) {
                    connected = false;
                    call('pcFuncSocketIODisconnect');
                }
                await new Promise((resolve) => setTimeout(resolve, 1000));
            }
        }
    }

    function filesText() {
        const box = document.getElementById('p2p-files');
        return box ? box.value.split(/\r?\n/).filter((line) => line.trim() !== '').join('\r\n') : '';
    }

    // One row a user, made once: who is online changes the rows' text only, so that the
    // keyboard stays on the button it is on.
    const rows = new Map();

    function showUsers(online) {
        const place = document.getElementById('p2p-users');
        if (!place || !me) {
            return;
        }
        for (const user of users) {
            if (user.uid === me.uid) {
                continue;
            }
            if (!rows.has(user.uid)) {
                const row = document.createElement('p');
                const state = document.createTextNode('');
                const button = document.createElement('button');
                button.textContent = 'send files to ' + user.nick;
                button.addEventListener('click', () => {
                    call('pcFuncOpenP2PFileSendForm2', me.nick, user.uid, user.nick, user.userid,
                        false, filesText());
                });
                row.append(state, button);
                place.appendChild(row);
                rows.set(user.uid, state);
            }
            const state = online.includes(user.uid) ? 'online' : 'offline';
            rows.get(user.uid).textContent = user.nick + ' (' + user.userid + ', ' + state + ') ';
        }
    }

    // The send window asks for recipients: every other user is offered, the current ones ticked.
    function requestSelectUserForm(handle, uids) {
        demo.log('requestSelectUserForm(' + handle + ', ' + JSON.stringify(uids) + ')');
        const place = document.getElementById('p2p-chooser');
        if (!place) {
            return;
        }
        const chosen = new Set(String(uids).split(',').filter((uid) => uid !== ''));
        place.textContent = '';
        const boxes = [];
        for (const user of users) {
            if (me && user.uid === me.uid) {
                continue;
            }
            const label = document.createElement('label');
            const box = document.createElement('input');
            box.type = 'checkbox';
            box.checked = chosen.has(user.uid);
            boxes.push([box, user]);
            label.appendChild(box);
            label.appendChild(document.createTextNode(' ' + user.nick + ' '));
            place.appendChild(label);
        }
        const answer = (ok) => {
            const picked = boxes.filter(([box]) => box.checked).map(([, user]) => user);
            call('pcFuncResponseSelectUserForm2', String(handle), ok,
                picked.map((user) => user.uid).join('\r\n'),
                picked.map((user) => user.nick).join('\r\n'),
                picked.map((user) => user.userid).join('\r\n'));
            place.textContent = '';
        };
        for (const [text, ok] of [['OK', true], ['Cancel', false]]) {
            const button = document.createElement('button');
            button.textContent = text;
            button.addEventListener('click', () => answer(ok));
            place.appendChild(button);
        }
    }

    async function start() {
        const logged = window.onSendMessageP2P;
        window.onSendMessageP2P = (...args) => {
            if (logged) {
                logged(...args);
            }
            post(args);
        };
        window.requestSelectUserForm = requestSelectUserForm;
        try {
            const user = await (await fetch('/nemrix/api/user', { credentials: 'same-origin' })).json();
            const info = user.USER_INFO || {};
            me = { uid: info.NUR_UUID, nick: info.NUR_NIC || '', userid: user.FULL_ID };
            const list = await (await fetch('/nemrix/api/users', { credentials: 'same-origin' })).json();
            users = list.USERS || [];
        } catch (error) {
            demo.log('P2P demo: users not read: ' + error);
            return;
        }
        pollLoop();
    }

    return { start };
})();

document.addEventListener('DOMContentLoaded', () => p2p.start());
