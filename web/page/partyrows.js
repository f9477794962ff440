// The party sheet's rows: each made from its template in the page, its fields named with its
// character or group, and the cells' typing, stepping and leaving, handled once for a whole
// table. What a cell takes, reads as and writes is the core's (the whole-number cells' keep,
// step, leave and peek; the XP cell's own); this only moves the texts.
'use strict';

(root => {
  const byId = id => document.getElementById(id);

  // A text cell's text, set only where it differs: a full sheet touches few cells an edit.
  const put = (element, text) => {
    if (element.textContent !== text)
      element.textContent = text;
  };
  const attribute = (element, name, value) => {
    if (value === null) {
      if (element.hasAttribute(name))
        element.removeAttribute(name);
    } else if (element.getAttribute(name) !== value) {
      element.setAttribute(name, value);
    }
  };

  const parts = (row, names) => {
    const found = {row};
    for (const name of names)
      found[name] = row.querySelector('.' + name);
    found.up = row.querySelector('.up');
    found.down = row.querySelector('.down');
    return found;
  };

  const CHARACTER = ['name', 'level', 'xp', 'present', 'encounter', 'share', 'after', 'reaches',
                     'remove'];
  const GROUP = ['group-number', 'count', 'cr', 'refusal', 'refusal-whole', 'remove'];

  let described = 0;

  // A row from its template, or one the page holds already.
  const makeCharacter = (row = byId('character-row').content.firstElementChild.cloneNode(true)) =>
    parts(row, CHARACTER);

  const makeGroup = (row = byId('group-row').content.firstElementChild.cloneNode(true)) => {
    const found = parts(row, GROUP);
    found.refusalWhole = found['refusal-whole'];
    found.refusalWhole.id = `refusal-${++described}`;
    found.number = found['group-number'];
    return found;
  };

  // Who a character's row is, in its fields' names: its name, else "character n".
  const who = (name, n) => {
    const trimmed = name.trim();
    return trimmed ? trimmed : `character ${n}`;
  };
  const capital = text => text.charAt(0).toUpperCase() + text.slice(1);
  // The same at the start of a sentence: the name as typed, else "Character n".
  const person = (name, n) => name.trim() || `Character ${n}`;

  const nameCharacter = (cells, n) => {
    const whom = who(cells.name.value, n);
    attribute(cells.name, 'aria-label', `Name of character ${n}`);
    attribute(cells.level, 'aria-label', `Level of ${whom}`);
    attribute(cells.xp, 'aria-label', `XP of ${whom}`);
    attribute(cells.present, 'aria-label', `${person(cells.name.value, n)} is present`);
    attribute(cells.remove, 'aria-label', `Remove ${whom}`);
    attribute(cells.up, 'aria-label', `Increase Level of ${whom}`);
    attribute(cells.down, 'aria-label', `Decrease Level of ${whom}`);
    return whom;
  };

  const nameGroup = (cells, n) => {
    put(cells.number, String(n));
    attribute(cells.count, 'aria-label', `Count of group ${n}`);
    attribute(cells.cr, 'aria-label', `CR of group ${n}`);
    attribute(cells.remove, 'aria-label', `Remove group ${n}`);
    attribute(cells.up, 'aria-label', `Increase Count of group ${n}`);
    attribute(cells.down, 'aria-label', `Decrease Count of group ${n}`);
  };

  // A message in a row, cut to about 100 characters (never inside a surrogate pair); the
  // whole text is the field's description.
  const LONG = 100;
  const cut = text => {
    if (text.length <= LONG)
      return text;
    let end = LONG;
    const unit = text.charCodeAt(end - 1);
    if (unit >= 0xd800 && unit <= 0xdbff)
      --end;
    return text.slice(0, end) + '…';
  };

  // The cells whose text is a whole number (level, count) and the XP cells, for a whole table:
  // the key filter on typed and composed text, the steps (keys and buttons, held to repeat),
  // the leave, and an edit from outside. changed(field, how) follows every text the core wrote
  // ('stepped', 'left') and every edit ('typed').
  class Cells {
    constructor(table, core, separator, changed) {
      this.core = core;
      this.separator = separator;
      this.changed = changed;
      this.away = null;
      this.press = null;
      this.readOnly = false;
      root.addEventListener('blur', () => { this.away = document.activeElement; });
      root.addEventListener('focus', () => { setTimeout(() => { this.away = null; }, 0); });

      let pending = null;
      table.addEventListener('beforeinput', event => {
        pending = null;
        const field = event.target;
        const keep = this.keeper(field);
        // The XP cell's filter takes a paste and a drop too; a whole-number cell's, as the
        // calculator's fields, only typing, and its read decides the rest.
        const given = !keep ? null : typed(event.inputType) ? event.data :
          isXP(field) && /^insertFrom(Paste|Drop)/.test(event.inputType) ?
            event.data ?? event.dataTransfer?.getData('text/plain') ?? null : null;
        if (given == null)
          return;
        const kept = this.guarded(() => keep(given), {text: '', refused: true});
        if (!kept.refused)
          return;
        if (event.cancelable) {
          event.preventDefault();
          if (kept.text) {
            field.setRangeText(kept.text, field.selectionStart, field.selectionEnd, 'end');
            this.changed(field, 'typed');
          }
        } else {
          // An on-screen keyboard's text cannot be stopped: the input handler takes the
          // refused characters out again.
          pending = {value: field.value, start: field.selectionStart, end: field.selectionEnd};
        }
      });
      table.addEventListener('input', event => {
        const field = event.target;
        const keep = this.keeper(field);
        if (keep && pending && typed(event.inputType)) {
          const {value, start, end} = pending;
          const tail = value.length - end;
          const inserted = field.value.slice(start, field.value.length - tail);
          const kept = this.guarded(() => keep(inserted).text, '');
          field.value = field.value.slice(0, start) + kept +
            field.value.slice(field.value.length - tail);
          field.setSelectionRange(start + kept.length, start + kept.length);
        }
        pending = null;
        // An edit that reaches a cell nobody is working in (a drop, autofill, an assistive
        // tool's value) is clamped at once, as leaving it would.
        if (keep && document.activeElement !== field)
          this.leave(field, false);
        this.changed(field, 'typed');
      });
      table.addEventListener('keydown', event => {
        const field = event.target;
        if (!isWhole(field) || event.altKey || event.ctrlKey || event.metaKey)
          return;
        if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
          event.preventDefault();
          this.step(field, event.key === 'ArrowUp' ? 1 : -1);
        }
      });
      table.addEventListener('focusout', event => {
        const field = event.target;
        // Still the document's focus: the window lost it, the cell was not left.
        if (!this.keeper(field) || document.activeElement === field || this.away === field)
          return;
        this.leave(field, true);
      });
      this.steps(table);
    }

    guarded(call, otherwise) {
      try {
        return call();
      } catch (error) {
        if (!(error instanceof RangeError))
          throw error;
        return otherwise;
      }
    }

    keeper(field) {
      if (isWhole(field))
        return text => this.core.keep(text, this.separator());
      if (isXP(field))
        return text => this.core.xpCell.keep(text);
      return null;
    }

    // The texts the core writes, in order; the last stays.
    write(field, texts, how) {
      if (!texts.length)
        return;
      for (const text of texts)
        field.value = text;
      this.changed(field, how);
    }

    leave(field, announce) {
      const texts = isWhole(field) ? this.guarded(() => this.core.leave(field.value), [])
        : this.guarded(() => xpTexts(this.core.xpCell.leave(field.value)), []);
      this.write(field, texts, announce ? 'left' : 'typed');
    }

    // Leaves whichever cell has the focus, as a command does before it runs.
    leaveFocused() {
      const field = document.activeElement;
      if (field && this.keeper(field) && field.closest('table'))
        this.leave(field, false);
    }

    step(field, delta) {
      if (this.readOnly)
        return;
      this.write(field, this.guarded(() => this.core.step(field.value, delta), []), 'stepped');
      if (document.activeElement === field)
        field.select();
    }

    // The step buttons: a press steps on release over the button; held, it steps after 400 ms
    // and then every 100 ms while the pointer stays over it, and once more on release. A
    // finger's tap leaves the focus where it was, so no on-screen keyboard opens at each tap.
    steps(table) {
      const stop = () => {
        if (!this.press)
          return;
        clearTimeout(this.press.timer);
        clearInterval(this.press.timer);
        this.press = null;
      };
      const target = event => {
        const button = event.target.closest && event.target.closest('.steps button');
        if (!button || !table.contains(button))
          return null;
        return {button, field: button.closest('.spin').querySelector('input'),
                delta: button.classList.contains('up') ? 1 : -1};
      };
      let suppressClick = false;
      table.addEventListener('pointerdown', event => {
        const found = target(event);
        if (!found || event.button !== 0 || this.readOnly)
          return;
        stop();
        const {button, field, delta} = found;
        if (button.hasPointerCapture(event.pointerId))
          button.releasePointerCapture(event.pointerId);
        const press = {id: event.pointerId, button, over: true, timer: 0, field, delta};
        this.press = press;
        if (event.pointerType !== 'touch' && document.activeElement !== field) {
          field.focus();
          field.select();
        }
        press.timer = setTimeout(() => {
          if (this.press !== press)
            return;
          if (press.over)
            this.step(field, delta);
          press.timer = setInterval(() => {
            if (this.press === press && press.over)
              this.step(field, delta);
          }, 100);
        }, 400);
      });
      table.addEventListener('mousedown', event => {
        if (target(event))
          event.preventDefault();  // the button never takes the focus from its cell
      });
      table.addEventListener('pointerout', event => {
        if (this.press && event.target.closest && event.target.closest('.steps button') ===
            this.press.button && !this.press.button.contains(event.relatedTarget))
          this.press.over = false;
      });
      table.addEventListener('pointerover', event => {
        if (this.press && event.pointerId === this.press.id && event.target.closest &&
            event.target.closest('.steps button') === this.press.button)
          this.press.over = true;
      });
      table.addEventListener('pointerup', event => {
        const press = this.press;
        if (!press || event.pointerId !== press.id)
          return;
        const over = press.over;
        stop();
        if (over)
          this.step(press.field, press.delta);
        suppressClick = true;
      });
      table.addEventListener('contextmenu', event => {
        if (target(event))
          event.preventDefault();
      });
      // An activation that is no pointer's press (a screen reader's, a script's) steps once.
      table.addEventListener('click', event => {
        const found = target(event);
        if (!found)
          return;
        if (suppressClick) {
          suppressClick = false;
          return;
        }
        this.step(found.field, found.delta);
      });
      root.addEventListener('pointerup', event => {
        if (this.press && event.pointerId === this.press.id)
          stop();
      });
      root.addEventListener('pointercancel', event => {
        if (this.press && event.pointerId === this.press.id)
          stop();
      });
      root.addEventListener('pointerdown', () => { suppressClick = false; }, true);
    }
  }

  const typed = type => type === 'insertText' || type === 'insertCompositionText';
  const isXP = field => !!field.classList && field.classList.contains('xp');
  const isWhole = field => !!field.classList &&
    (field.classList.contains('level') || field.classList.contains('count'));
  // The XP cell's leave, as a list of the texts it writes.
  const xpTexts = written => Array.isArray(written) ? written
    : written === null || written === undefined ? [] : [written];

  root.WyrmtallyPartyRows = Object.freeze({
    put, attribute, makeCharacter, makeGroup, who, person, capital, nameCharacter, nameGroup, cut, Cells,
  });
})(globalThis);
