// The page's first script: small, classic, in old syntax, so that any browser can run it, and
// loaded without holding up the page's parsing or its first paint. It checks that the browser
// has what the page needs before loading anything more; without it, it says plainly which
// browsers work. With it, it starts fetching the core's module, loads the binding and page.js,
// and until page.js takes over records what is done in the whole-number fields, the step
// buttons and Generate, so that nothing is lost and nothing gets past the key filter before
// the core can judge it. The whole-number fields refuse keys (readonly) until it records them.
(function () {
    'use strict';

    var root = document.documentElement;
    var script = document.currentScript;
    var VERSIONS = 'Safari 16, Chrome 97 or Firefox 100 and later';

    // Once the page is parsed (this script may run before).
    function parsed(then) {
        if (document.readyState === 'loading')
            document.addEventListener('DOMContentLoaded', then, false);
        else
            then();
    }

    // One plain line in the page's message area, in place of the calculator.
    function say(lead, text) {
        root.className += ' stopped';
        parsed(function () {
            var message = document.getElementById('message');
            if (!message)
                return;
            var line = document.createElement('p');
            var strong = document.createElement('strong');
            strong.appendChild(document.createTextNode(lead));
            line.appendChild(strong);
            line.appendChild(document.createTextNode(' ' + text));
            while (message.firstChild)
                message.removeChild(message.firstChild);
            message.appendChild(line);
        });
    }

    // A module of one function that throws and catches: WebAssembly's exceptions, which the
    // core is built with.
    var EXCEPTIONS = [0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 13, 3, 1, 0, 0,
                      10, 11, 1, 9, 0, 6, 64, 8, 0, 7, 0, 11, 11];

    function has(object, name) {
        return typeof object !== 'undefined' && object !== null && name in object;
    }

    var wasm = typeof WebAssembly === 'object' && WebAssembly !== null &&
        typeof WebAssembly.validate === 'function';
    var modern = wasm && typeof Uint8Array === 'function' &&
        WebAssembly.validate(new Uint8Array(EXCEPTIONS)) &&
        typeof HTMLDialogElement === 'function' && has(HTMLDialogElement.prototype, 'showModal') &&
        typeof Promise === 'function' && typeof fetch === 'function' &&
        typeof InputEvent === 'function' && has(InputEvent.prototype, 'inputType') &&
        has(Element.prototype, 'replaceChildren') && has(Element.prototype, 'closest') &&
        has(HTMLInputElement.prototype, 'setRangeText');
    if (!wasm) {
        say('This browser cannot run Wyrmtally.',
            'It needs WebAssembly, which ' + VERSIONS + ' have; open this page in one of ' +
            'those, or turn WebAssembly on if a setting turned it off.');
        return;
    }
    if (!modern) {
        say('This browser cannot run Wyrmtally.',
            'It is too old for this page: ' + VERSIONS + ' run it. Update the browser, or ' +
            'open this page in another.');
        return;
    }
    // A browser may have WebAssembly and still refuse to run it: the site's settings
    // (its Content-Security-Policy) or the browser's own (Safari before 16 refuses it under
    // any policy that does not allow every eval). WebKit compiles under such a policy and
    // refuses only the instance, so the probe makes one (the module has no import and no
    // start: nothing runs).
    try {
        new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array(EXCEPTIONS)));
    } catch (error) {
        if (!(error instanceof RangeError)) {
            say('Wyrmtally could not start:',
                'this browser or this site\'s settings do not allow it to run its program. ' +
                VERSIONS + ' allow it under this site\'s own settings.');
            return;
        }
    }
    function hex(buffer) {
        var bytes = new Uint8Array(buffer);
        var text = '';
        for (var i = 0; i < bytes.length; ++i)
            text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
        return text;
    }
    // A request's answer, read and digested as soon as it comes: {response, bytes, digest},
    // bytes null where the body was cut off, digest null where there is none to take (outside
    // a secure context). It fails only where no answer came.
    function read(request) {
        return request.then(function (response) {
            return response.arrayBuffer().then(function (buffer) {
                var bytes = new Uint8Array(buffer);
                var subtle = window.crypto && window.crypto.subtle;
                return (subtle ? subtle.digest('SHA-256', bytes).then(hex) : Promise.resolve(null))
                    .then(function (digest) {
                        return {response: response, bytes: bytes, digest: digest};
                    });
            }, function () {
                return {response: response, bytes: null, digest: null};
            });
        });
    }

    var data = script.dataset;
    var start = {
        core: data.core,
        length: Number(data.coreLength),
        sha256: data.coreSha256,
        read: read,
        // The module, asked for now rather than when page.js has run, as the page's preload
        // asked for it (no-cors, with credentials): WebKit and Chromium use a preload only
        // for a request of the same mode and credentials, and WebKit's of a fetch preload
        // only with these. For a file of the page's own origin the answer is whole and
        // readable all the same.
        module: read(fetch(data.core, {mode: 'no-cors', credentials: 'include'})),
        early: [],
        stop: null
    };
    start.module['catch'](function () {});

    // What is done before page.js takes over, in order: typed or deleted text in a
    // whole-number field (its type, data and selection), a step, a field left, Generate.
    var WHOLE = {CSpinEdit1: true, CSpinEdit2: true, CSpinEdit3: true};
    var early = start.early;
    var pending = null;
    function whole(target) {
        return target && WHOLE[target.id] === true ? target : null;
    }
    function fieldOf(button) {
        var spin = button.closest('.spin');
        return spin ? whole(spin.querySelector('input')) : null;
    }
    var handlers = {
        beforeinput: function (event) {
            var field = whole(event.target);
            if (!field)
                return;
            pending = null;
            var record = {kind: 'edit', id: field.id, type: event.inputType, data: event.data,
                          start: field.selectionStart, end: field.selectionEnd};
            if (event.cancelable) {
                event.preventDefault();
                early.push(record);
            } else {
                // An on-screen keyboard's or input method's text cannot be stopped: it is taken
                // out again on input, and kept for the core.
                pending = {record: record, value: field.value};
            }
        },
        input: function (event) {
            var field = whole(event.target);
            if (!field || !pending)
                return;
            var record = pending.record;
            var value = pending.value;
            pending = null;
            var tail = value.length - record.end;
            record.data = field.value.slice(record.start, field.value.length - tail);
            field.value = value;
            field.setSelectionRange(record.start, record.end);
            early.push(record);
        },
        keydown: function (event) {
            var field = whole(event.target);
            if (!field || event.altKey || event.ctrlKey || event.metaKey)
                return;
            if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
                event.preventDefault();
                early.push({kind: 'step', id: field.id, delta: event.key === 'ArrowUp' ? 1 : -1});
            }
        },
        mousedown: function (event) {
            // A step button never takes the focus from its field.
            if (event.target.closest && event.target.closest('.steps button'))
                event.preventDefault();
        },
        click: function (event) {
            var button = event.target.closest ? event.target.closest('button') : null;
            if (!button)
                return;
            if (button.id === 'Button1') {
                early.push({kind: 'generate'});
            } else if (button.closest('.steps')) {
                var field = fieldOf(button);
                if (field)
                    early.push({kind: 'step', id: field.id,
                                delta: button.className.indexOf('up') >= 0 ? 1 : -1});
            }
        },
        focusout: function (event) {
            var field = whole(event.target);
            // Still the document's focus: the window lost it, the field was not left.
            if (field && document.activeElement !== field)
                early.push({kind: 'leave', id: field.id});
        },
        securitypolicyviolation: function () {
            start.refused = true;
        }
    };
    var name;
    for (name in handlers)
        document.addEventListener(name, handlers[name], true);
    // page.js, once the core is ready: the recording ends, and what it holds is replayed.
    start.stop = function () {
        for (name in handlers)
            document.removeEventListener(name, handlers[name], true);
        start.early = [];
        return early;
    };
    window.WyrmtallyStart = start;
    parsed(function () {
        for (var id in WHOLE)
            document.getElementById(id).readOnly = false;
    });

    var head = document.head || document.getElementsByTagName('head')[0];
    var missing = function (name) {
        return function () {
            start.stop();
            say('Wyrmtally could not start.', 'Its file ' + name + ' is missing. Reload the ' +
                'page; if this stays, the site holds a broken copy.');
        };
    };
    var scripts = [data.coreJs, data.pageJs];
    for (var i = 0; i < scripts.length; ++i) {
        var element = document.createElement('script');
        element.src = scripts[i];
        element.async = false;
        element.onerror = missing(scripts[i]);
        head.appendChild(element);
    }
})();
