// The calculator's page: turns events into calls of the core (core.js over the WebAssembly
// module) and its answers into the DOM. Every decision (what a field takes, reads as, clamps
// to, what Generate writes and which error it raises) is the core's; this script keeps only
// focus, the step timers and the texts on the page. No text is ever parsed as HTML.
'use strict';

(() => {
  const body = document.body;
  const byId = id => document.getElementById(id);
  const calculator = byId('calculator');
  const message = byId('message');

  // One plain line in place of the calculator, with a reload button where that can help.
  const say = (lead, text, reload) => {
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

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run Wyrmtally.',
        'It needs WebAssembly, which every current browser has; open this page in a newer ' +
        'browser, or turn WebAssembly on if it was switched off.', false);
    return;
  }

  // Offline after the first visit: the service worker keeps every file of this version.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('service-worker.js').then(registration => {
      const offline = () => byId('offline').classList.add('ready');
      if (registration.active) {
        offline();
        // Asks for a new version at every visit: if there is one, the next visit gets it.
        registration.update().catch(() => {});
      }
      else
        navigator.serviceWorker.ready.then(offline);
    }, () => {});
  }

  const hex = buffer => [...new Uint8Array(buffer)]
    .map(byte => byte.toString(16).padStart(2, '0')).join('');

  class Failure extends Error {}

  // The program's bytes, checked against the length and digest the build wrote into the page.
  const load = async () => {
    const name = body.dataset.core;
    const length = Number(body.dataset.coreLength);
    const lost = () => new Failure('lost');
    let response;
    try {
      response = await fetch(name);
    } catch {
      throw lost();
    }
    if (!response.ok)
      throw new Failure('missing');
    let bytes;
    try {
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch {
      throw lost();
    }
    if (bytes.length < length)
      throw lost();
    // Outside a secure context there is no digest to take; the length still guards a cut.
    if (bytes.length !== length || (globalThis.crypto?.subtle &&
        hex(await crypto.subtle.digest('SHA-256', bytes)) !== body.dataset.coreSha256))
      throw new Failure('damaged');
    if (typeof WyrmtallyCore !== 'object')
      throw new Failure('missing');
    try {
      return await WyrmtallyCore.instantiate(bytes);
    } catch (error) {
      console.error(error);
      throw new Failure('damaged');
    }
  };

  const failed = error => {
    const file = body.dataset.core;
    const kind = error instanceof Failure ? error.message : 'damaged';
    if (!(error instanceof Failure))
      console.error(error);
    if (kind === 'lost')
      say('Wyrmtally could not start:', 'the connection was lost: reload the page.', true);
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

    // The decimal separator of the browser's language; the hints keep their point.
    let separator = '.';
    const readSeparator = () => {
      try {
        const part = new Intl.NumberFormat(navigator.languages?.[0] || navigator.language)
          .formatToParts(0.5).find(p => p.type === 'decimal');
        separator = part && part.value ? part.value[0] : '.';
      } catch {
        separator = '.';
      }
    };
    readSeparator();
    window.addEventListener('languagechange', readSeparator);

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
    for (const field of whole) {
      let pending = null;
      field.addEventListener('beforeinput', event => {
        pending = null;
        if (!typed(event.inputType) || event.data == null)
          return;
        const kept = guarded(() => core.keep(event.data, separator), {text: '', refused: true});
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
          const kept = guarded(() => core.keep(inserted, separator).text, '');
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
    generate.addEventListener('click', () => {
      if (box.open)
        return;
      const focused = document.activeElement;
      if (focused !== generate) {
        generate.focus();
        if (fields.includes(focused) && document.activeElement !== generate)
          leave(focused);
      }
      const result = guarded(() => core.generate(fields.map(field => field.value), separator),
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
    });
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

    for (const field of whole)
      show(field);
    calculator.classList.remove('waiting');
    performance.mark('wyrmtally-ready');
  };

  load().then(start, failed);
})();
