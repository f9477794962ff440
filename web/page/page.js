// The calculator's page: turns events into calls of the core (core.js over the WebAssembly
// module) and its answers into the DOM. Every decision (what a field takes, reads as, clamps
// to, what Generate writes and which error it raises) is the core's; this script keeps only
// focus, the step timers and the texts on the page. No text is ever parsed as HTML.
// start.js has checked the browser, asked for the module and recorded what was done in the
// calculator since its first paint; this script takes over once the core is ready.
'use strict';

(() => {
  const early = globalThis.WyrmtallyStart;
  const byId = id => document.getElementById(id);
  const VERSIONS = 'Safari 16, Chrome 97 or Firefox 100 and later';

  // One plain line in place of the calculator, with a reload button where that can help.
  const say = (lead, text, reload) => {
    const message = byId('message');
    const line = document.createElement('p');
    const strong = document.createElement('strong');
    strong.textContent = lead;
    line.append(strong, ' ' + text);
    message.replaceChildren(line);
    if (reload) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Reload';
      button.addEventListener('click', () => location.reload());
      message.append(button);
    }
  };

  // "Works offline" once both hold: the worker keeps this version, and the page works.
  let works = false;
  let kept = false;
  const offline = () => {
    if (works && kept)
      byId('offline').classList.add('ready');
  };
  // Asked for once the page works, so that the worker's install (which reads and digests
  // every file) does not compete with the page's start.
  const keepOffline = () => {
    if (!('serviceWorker' in navigator && window.isSecureContext))
      return;
    navigator.serviceWorker.register('service-worker.js').then(registration => {
      const keeps = () => {
        kept = true;
        offline();
      };
      if (registration.active) {
        keeps();
        // Asks for a new version at every visit: if there is one, the next visit gets it.
        registration.update().catch(() => {});
      }
      else
        navigator.serviceWorker.ready.then(keeps);
    }, () => {});
  };

  class Failure extends Error {}

  // A whole answer (start.js's read); "lost" only when its body is shorter than the host said
  // it would be.
  const body = async pending => {
    let answer;
    try {
      answer = await pending;
    } catch {
      throw new Failure('unreachable');
    }
    const {response, bytes} = answer;
    if (!response.ok)
      throw new Failure('missing');
    const declared = Number(response.headers.get('Content-Length'));
    if (!bytes || (!response.headers.get('Content-Encoding') && declared > bytes.length))
      throw new Failure('lost');
    return answer;
  };
  // The length and digest the build wrote into the page. Outside a secure context there is
  // no digest to take; the length still guards a cut.
  const intact = ({bytes, digest}) => bytes.length === early.length &&
      (digest === null || digest === early.sha256);

  const load = async () => {
    let answer = await body(early.module);
    if (!intact(answer)) {
      // A bad copy served once stays in the HTTP cache for good (the host says immutable):
      // once more from the host itself, which also replaces the worker's copy.
      answer = await body(early.read(fetch(early.core, {cache: 'reload'})));
      if (!intact(answer))
        throw new Failure('damaged');
    }
    const bytes = answer.bytes;
    if (typeof WyrmtallyCore !== 'object')
      throw new Failure('missing');
    // The bytes are the build's: a failure from here on is the browser's or its settings'.
    try {
      try {
        return WyrmtallyCore.instantiateNow(bytes);
      } catch (error) {
        // Too large to compile on this thread, here: the same, a task or two later.
        if (!(error instanceof RangeError))
          throw error;
      }
      return await WyrmtallyCore.instantiate(bytes);
    } catch (error) {
      console.error(error);
      throw new Failure(early.refused ? 'refused' : 'unable');
    }
  };

  const failed = error => {
    document.documentElement.classList.add('stopped');
    early.stop();
    const file = early.core;
    const kind = error instanceof Failure ? error.message : 'broken';
    if (!(error instanceof Failure))
      console.error(error);
    if (kind === 'lost')
      say('Wyrmtally could not start:', 'the connection was lost: reload the page.', true);
    else if (kind === 'unreachable')
      say('Wyrmtally could not start:',
          'the site could not be reached: reload the page once the connection is back.', true);
    else if (kind === 'refused')
      say('Wyrmtally could not start:', 'this browser or this site\'s settings do not allow ' +
          `it to run its program. ${VERSIONS} allow it under this site's own settings.`, false);
    else if (kind === 'unable')
      say('This browser cannot run Wyrmtally.', 'Its program arrived intact, but the browser ' +
          `refused it. ${VERSIONS} run it.`, false);
    else if (kind === 'broken')
      say('Wyrmtally could not start:', 'an error in the page stopped it. Reload the page.',
          true);
    else
      say('Wyrmtally could not start.', `Its program file, ${file}, is ${kind === 'missing' ?
          'missing' : 'damaged'}. Reload the page; if this stays, the site holds a broken copy.`,
          true);
  };

  const start = core => {
    const fields = ['CSpinEdit1', 'CSpinEdit2', 'CSpinEdit3', 'Edit1'].map(byId);
    const whole = fields.slice(0, 3);
    const panels = ['Panel1', 'Panel2'].map(byId);
    // The results are spoken with the captions shown over them.
    const captions = ['Label7', 'Label8'].map(byId);
    const generate = byId('Button1');
    const announcement = byId('announcement');
    const box = byId('errorbox');
    const boxMessage = byId('errorbox-message');
    const boxWhole = byId('errorbox-whole');
    const ok = byId('errorbox-ok');

    // The decimal separator of the browser's language; the hints keep their point. Read
    // when first needed (a key in a whole-number field, Generate) or in idle time, since a
    // tab's first number format takes tens of milliseconds, and read again after a change of
    // language.
    let separator = null;
    const decimal = () => {
      if (separator === null) {
        try {
          const part = new Intl.NumberFormat(navigator.languages?.[0] || navigator.language)
            .formatToParts(0.5).find(p => p.type === 'decimal');
          separator = part && part.value ? part.value[0] : '.';
        } catch {
          separator = '.';
        }
      }
      return separator;
    };
    window.addEventListener('languagechange', () => { separator = null; });

    // The core refuses a text too long for its memory (RangeError) and stays usable; the
    // field then keeps its text as it is, and Generate says so in the box.
    const OUT_OF_MEMORY = 'Out of memory.';
    const guarded = (call, otherwise) => {
      try {
        return call();
      } catch (error) {
        if (!(error instanceof RangeError))
          throw error;
        return otherwise;
      }
    };
    const isWhole = field => whole.includes(field);
    const show = field => {
      if (isWhole(field))
        field.setAttribute('aria-valuenow', String(guarded(() => core.peek(field.value), 1)));
    };
    // A list of texts the core wrote into one field, in order; the last is what stays.
    const write = (field, texts) => {
      for (const text of texts)
        field.value = text;
      if (texts.length)
        show(field);
    };

    // Where the focus is being worked in: a window or tab switch takes the DOM focus but is
    // not a leave, so the field that had it is remembered across one.
    let away = null;
    window.addEventListener('blur', () => { away = document.activeElement; });
    window.addEventListener('focus', () => { setTimeout(() => { away = null; }, 0); });

    const leave = field => {
      if (isWhole(field))
        write(field, guarded(() => core.leave(field.value), []));
    };

    // Entering a field other than by a click inside it selects its whole text.
    let clicked = null;
    for (const field of fields) {
      field.addEventListener('pointerdown', () => { clicked = field; });
      field.addEventListener('focus', () => {
        const byClick = clicked === field;
        clicked = null;
        if (away === field) {
          away = null;
          return;
        }
        if (!byClick)
          field.select();
      });
      field.addEventListener('blur', () => {
        clicked = null;
        // Still the document's focus: the window lost it, the field was not left.
        if (document.activeElement === field)
          return;
        leave(field);
      });
    }
    window.addEventListener('pointerup', () => { clicked = null; }, true);

    // The key filter of the whole-number fields: typed text and an input method's text pass
    // through the core; paste, drop and replacement are not filtered, as on the desktop.
    const typed = type => type === 'insertText' || type === 'insertCompositionText';
    const keep = text => guarded(() => core.keep(text, decimal()), {text: '', refused: true});
    for (const field of whole) {
      let pending = null;
      field.addEventListener('beforeinput', event => {
        pending = null;
        if (!typed(event.inputType) || event.data == null)
          return;
        const kept = keep(event.data);
        if (!kept.refused)
          return;
        if (event.cancelable) {
          event.preventDefault();
          if (kept.text) {
            field.setRangeText(kept.text, field.selectionStart, field.selectionEnd, 'end');
            show(field);
          }
        } else {
          // An on-screen keyboard's text cannot be stopped: the input handler takes the
          // refused characters out again.
          pending = {value: field.value, start: field.selectionStart, end: field.selectionEnd};
        }
      });
      field.addEventListener('input', event => {
        if (pending && typed(event.inputType)) {
          const {value, start, end} = pending;
          const tail = value.length - end;
          const inserted = field.value.slice(start, field.value.length - tail);
          const kept = keep(inserted).text;
          field.value = field.value.slice(0, start) + kept + field.value.slice(field.value.length - tail);
          field.setSelectionRange(start + kept.length, start + kept.length);
        }
        pending = null;
        // An edit that reaches a field nobody is working in (a drop, autofill, an assistive
        // tool's value) is clamped at once, as leaving it would.
        if (document.activeElement !== field)
          leave(field);
        show(field);
      });
      field.addEventListener('keydown', event => {
        if (event.altKey || event.ctrlKey || event.metaKey)
          return;
        if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
          event.preventDefault();
          step(field, event.key === 'ArrowUp' ? 1 : -1);
        }
      });
    }

    const step = (field, delta) => {
      if (box.open)
        return;
      write(field, guarded(() => core.step(field.value, delta), []));
      if (document.activeElement === field)
        field.select();
    };

    // The step buttons: a press steps on release over the button; held, it steps after 400 ms
    // and then every 100 ms while the pointer stays over it, and once more on release. The
    // error box ends every press in progress, as the desktop's does: it steps no more, not
    // even on its release.
    const presses = [];
    for (const field of whole) {
      const spin = field.closest('.spin');
      for (const button of spin.querySelectorAll('button')) {
        const delta = button.classList.contains('up') ? 1 : -1;
        let press = null;
        const stop = () => {
          if (!press)
            return;
          clearTimeout(press.timer);
          clearInterval(press.timer);
          press = null;
        };
        presses.push(() => {
          if (!press)
            return;
          clearTimeout(press.timer);
          clearInterval(press.timer);
          press.ended = true;
        });
        button.addEventListener('pointerdown', event => {
          if (event.button !== 0 || box.open)
            return;
          stop();
          // A touch is captured by its target; the press must see the finger leave.
          if (button.hasPointerCapture(event.pointerId))
            button.releasePointerCapture(event.pointerId);
          press = {id: event.pointerId, over: true, timer: 0, pointer: true};
          // A finger's tap leaves the focus where it was, so no on-screen keyboard opens at
          // every tap; a mouse or pen moves it into the field.
          if (event.pointerType !== 'touch' && document.activeElement !== field) {
            field.focus();
            field.select();
          }
          press.timer = setTimeout(() => {
            if (!press)
              return;
            if (press.over)
              step(field, delta);
            press.timer = setInterval(() => {
              if (press && press.over)
                step(field, delta);
            }, 100);
          }, 400);
        });
        // The button itself never takes the focus from the field.
        button.addEventListener('mousedown', event => event.preventDefault());
        button.addEventListener('pointerleave', () => { if (press) press.over = false; });
        button.addEventListener('pointerenter', event => {
          if (press && event.pointerId === press.id)
            press.over = true;
        });
        button.addEventListener('pointerup', event => {
          if (!press || event.pointerId !== press.id)
            return;
          const ended = press.ended;
          stop();
          if (!ended)
            step(field, delta);
          suppressClick = true;
        });
        button.addEventListener('pointercancel', stop);
        button.addEventListener('contextmenu', event => event.preventDefault());
        // An activation that is no pointer's press (a screen reader's, a script's) steps once.
        button.addEventListener('click', event => {
          if (suppressClick) {
            suppressClick = false;
            return;
          }
          step(field, delta);
        });
        window.addEventListener('pointerup', event => {
          if (press && event.pointerId === press.id)
            stop();
        });
        window.addEventListener('pointercancel', event => {
          if (press && event.pointerId === press.id)
            stop();
        });
      }
    }
    let suppressClick = false;
    window.addEventListener('pointerdown', () => { suppressClick = false; }, true);

    // Generate, by any path, first leaves the focused field, as the form does when its button
    // takes the focus.
    // Emptied, then filled in a later task, so the words are heard at every Generate. Orca 43
    // drops a live text equal to the last one it queued, so every other time the space after
    // the comma is a no-break space: the same words to a listener, another text to Orca.
    let turn = false;
    const announce = () => {
      announcement.textContent = '';
      turn = !turn;
      setTimeout(() => {
        announcement.textContent = `${captions[0].textContent} ${panels[0].value},` +
          `${turn ? ' ' : '\u00a0'}${captions[1].textContent} ${panels[1].value}`;
      }, 50);
    };
    const press = () => {
      if (box.open)
        return;
      const focused = document.activeElement;
      if (focused !== generate) {
        generate.focus();
        if (fields.includes(focused) && document.activeElement !== generate)
          leave(focused);
      }
      const result = guarded(() => core.generate(fields.map(field => field.value), decimal()),
                             {steps: [], error: OUT_OF_MEMORY});
      for (const change of result.steps) {
        if (change.field !== undefined)
          write(fields[change.field], [change.text]);
        else
          panels[change.panel].value = change.text;
      }
      if (result.error !== null && result.error !== undefined)
        showError(result.error);
      else
        announce();
    };
    generate.addEventListener('click', press);
    // Space presses Generate as any button; Enter in a field does nothing (there is no form).

    // The error box: modal, the page behind it inert, OK with the focus; Space, Enter and
    // Escape close it and the focus goes back where it was.
    let returnTo = null;
    // Past this many characters the box shows the message's start and end, the middle left
    // out, as the desktop's box does: 10^5 characters that may wrap anywhere took some 35 ms to
    // lay out. The whole message stays the box's description, which a screen reader reads,
    // and is what Ctrl+C copies.
    const SHOWN = 2000;
    const shortened = text => {
      if (text.length <= SHOWN)
        return text;
      let head = SHOWN / 2;
      let tail = text.length - SHOWN / 2;
      // A character outside the basic plane is kept whole or left out whole.
      if (/[\uD800-\uDBFF]/.test(text[head - 1]))
        --head;
      if (/[\uDC00-\uDFFF]/.test(text[tail]))
        ++tail;
      return `${text.slice(0, head)} \u2026 (${tail - head} more characters; ` +
        `Ctrl+C copies them all) \u2026 ${text.slice(tail)}`;
    };
    const showError = text => {
      for (const end of presses)
        end();
      returnTo = document.activeElement;
      // What the region last said would be heard again when the page comes back from behind
      // the box.
      announcement.textContent = '';
      boxMessage.textContent = shortened(text);
      boxWhole.textContent = text;
      box.showModal();
      boxMessage.scrollTop = 0;
      ok.focus();
    };
    // Done at once, not in the close event, which comes a task later: by then another
    // Generate may have opened the box again.
    const finish = () => {
      boxMessage.textContent = '';
      boxWhole.textContent = '';
      const target = returnTo;
      returnTo = null;
      if (target && target.isConnected)
        target.focus();
    };
    const closeBox = () => {
      if (!box.open)
        return;
      box.close();
      finish();
    };
    box.addEventListener('close', () => {
      if (!box.open && returnTo)
        finish();
    });
    ok.addEventListener('click', closeBox);
    box.addEventListener('cancel', event => {
      event.preventDefault();
      closeBox();
    });
    box.addEventListener('keydown', event => {
      const key = event.key;
      if ((key === ' ' || key === 'Enter' || key === 'Escape') &&
          !event.altKey && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        closeBox();
      } else if (key === 'Tab') {
        // The focus goes round the box's two stops, as in the desktop's box.
        const stops = [boxMessage, ok];
        const at = stops.indexOf(document.activeElement);
        event.preventDefault();
        stops[(at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length].focus();
      } else if ((event.ctrlKey || event.metaKey) && !event.altKey &&
                 (key === 'c' || key === 'C')) {
        event.preventDefault();
        navigator.clipboard?.writeText(boxWhole.textContent).catch(() => {});
      }
    });
    // What the memory benchmark reads.
    globalThis.wyrmtallyMemoryBytes = () => core.memoryBytes();

    // What start.js recorded before the core was ready, through the same handlers, in order.
    // A key's selection is the one the field showed, without the keys still waiting: the same
    // selection as the key before means typing on where that key left the caret.
    const edit = (field, type, data) => {
      let from = field.selectionStart;
      let to = field.selectionEnd;
      let text = '';
      if (type.startsWith('insert')) {
        if (data == null)
          return;
        text = data;
        if (typed(type)) {
          const kept = keep(data);
          if (kept.refused)
            text = kept.text;
        }
      } else if (type.startsWith('delete')) {
        const value = field.value;
        if (from === to && type === 'deleteContentBackward')
          from = Math.max(0, from - (/[\udc00-\udfff]/.test(value[from - 1] || '') ? 2 : 1));
        else if (from === to && type === 'deleteContentForward')
          to = Math.min(value.length, to + (/[\ud800-\udbff]/.test(value[to] || '') ? 2 : 1));
        else if (from === to && type.endsWith('Backward'))
          from = 0;
        else if (from === to && type.endsWith('Forward'))
          to = value.length;
      } else {
        return;
      }
      field.setRangeText(text, from, to, 'end');
      show(field);
    };
    const replay = records => {
      const last = new Map();
      for (const record of records) {
        // What followed an error went to its box, which closes on any of its keys.
        if (box.open)
          break;
        const field = record.id ? byId(record.id) : null;
        if (record.kind === 'edit') {
          const before = last.get(field);
          if (!before || before.start !== record.start || before.end !== record.end) {
            const length = field.value.length;
            field.setSelectionRange(Math.min(record.start, length), Math.min(record.end, length));
          }
          last.set(field, record);
          edit(field, record.type, record.data);
        } else if (record.kind === 'step') {
          step(field, record.delta);
        } else if (record.kind === 'leave') {
          leave(field);
        } else if (record.kind === 'generate') {
          press();
        }
      }
    };

    for (const field of whole)
      show(field);
    replay(early.stop());
    works = true;
    performance.mark('wyrmtally-ready');
    keepOffline();
    (window.requestIdleCallback || (then => setTimeout(then, 50)))(decimal);
  };

  // The module is read while the page may still be parsed; the page is needed only after.
  const parsed = new Promise(resolve => {
    if (document.readyState === 'loading')
      document.addEventListener('DOMContentLoaded', resolve, {once: true});
    else
      resolve();
  });
  load().then(async core => {
    await parsed;
    start(core);
  }).catch(async error => {
    await parsed;
    failed(error);
  });
})();
