// The party sheet's page: a table of characters and one of monster groups, whose shares, XP
// and levels the core works out as the user types (core.js over the WebAssembly module), kept
// on this device (partykeeping.js), moved by file, copied as text. Every number, every text a
// cell takes, reads as and clamps to, what an award writes and takes back, and the stored
// format, are the core's; this script keeps the rows, the focus, the timers and the DOM. No text
// is ever parsed as HTML.
'use strict';

(() => {
  const body = document.body;
  const byId = id => document.getElementById(id);
  const sheetElement = byId('sheet');
  const message = byId('message');

  // One plain line in place of the sheet, with a reload button where that can help.
  const say = (lead, text, reload) => {
    const line = document.createElement('p');
    const strong = document.createElement('strong');
    strong.textContent = lead;
    line.append(strong, ' ' + text);
    message.replaceChildren(line);
    if (reload) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'command';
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

  // Offline after the first visit: the service worker keeps every file of this version. Asked
  // for once the sheet works, so that "Works offline" never shows over a sheet that does not.
  const keepOffline = () => {
    if (!('serviceWorker' in navigator && window.isSecureContext))
      return;
    navigator.serviceWorker.register('service-worker.js').then(registration => {
      const offline = () => byId('offline').classList.add('ready');
      if (registration.active) {
        offline();
        registration.update().catch(() => {});
      } else {
        navigator.serviceWorker.ready.then(offline);
      }
    }, () => {});
  };

  const hex = buffer => [...new Uint8Array(buffer)]
    .map(byte => byte.toString(16).padStart(2, '0')).join('');

  class Failure extends Error {}

  // The program's bytes, checked against the length and digest the build wrote into the page.
  const load = async () => {
    const length = Number(body.dataset.coreLength);
    const lost = () => new Failure('lost');
    let response;
    try {
      response = await fetch(body.dataset.core);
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
    const kind = error instanceof Failure ? error.message : 'damaged';
    if (!(error instanceof Failure))
      console.error(error);
    if (kind === 'lost')
      say('The party sheet could not start:', 'the connection was lost: reload the page.', true);
    else
      say('The party sheet could not start.', `Its program file, ${body.dataset.core}, is ${
        kind === 'missing' ? 'missing' : 'damaged'}. Reload the page; if this stays, the site ` +
        'holds a broken copy.', true);
  };

  // Typing has paused once nothing was typed for this long: then refusals show in their rows
  // and the result is announced.
  const PAUSE = 900;
  const MOST = 99;
  const OUT_OF_MEMORY = 'Out of memory.';

  const start = core => {
    const R = WyrmtallyPartyRows;
    const keeping = WyrmtallyPartyKeeping.open(core);
    const characterTable = byId('characters');
    const groupTable = byId('groups');
    const characterBody = characterTable.tBodies[0];
    const groupBody = groupTable.tBodies[0];
    const cap = byId('cap');
    const award = byId('award');
    const undo = byId('undo');
    const done = byId('done');
    const moved = byId('moved');
    const keepingLine = byId('keeping');
    const total = byId('total');
    const announcement = byId('announcement');
    const addCharacter = byId('add-character');
    const addGroup = byId('add-group');
    const clearBox = byId('clear-box');
    const fileInput = byId('import-file');

    // The decimal separator of the browser's language.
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

    const guarded = (call, otherwise) => {
      try {
        return call();
      } catch (error) {
        if (!(error instanceof RangeError))
          throw error;
        return otherwise;
      }
    };

    const characters = [];  // each: the row's cells, with what it last showed
    const groups = [];      // each: the row's cells, the separator its CR was typed with, its read
    let lastAward = null;
    let readOnly = false;
    let lastEdit = null;    // {character} or {group}: what the pause announces
    let latest = null;      // the core's last answer

    // A name: plain text, with no control character, U+0000 or lone surrogate.
    const keepName = text => core.nameCell ? core.nameCell.keep(text).text :
      text.replace(/[\u0000-\u001f\u007f-\u009f]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '');

    // Rows.

    const newCharacter = row => {
      const cells = R.makeCharacter(row);
      cells.shown = null;
      return cells;
    };
    const newGroup = row => {
      const cells = R.makeGroup(row);
      cells.separator = separator;
      cells.read = null;
      cells.pending = false;
      cells.shown = null;
      cells.cr.setAttribute('aria-describedby', cells.refusalWhole.id);
      return cells;
    };
    const fillCharacter = (cells, c) => {
      cells.name.value = c.name;
      cells.level.value = c.level;
      cells.xp.value = c.xp;
      cells.present.checked = c.present;
      cells.shown = null;
    };
    const fillGroup = (cells, g) => {
      cells.count.value = g.count;
      cells.cr.value = g.cr;
      cells.separator = g.separator;
      cells.read = null;
      cells.pending = false;
      cells.shown = null;
    };
    const characterOf = cells => ({name: cells.name.value, level: cells.level.value,
                                   xp: cells.xp.value, present: cells.present.checked});
    const groupOf = cells => ({count: cells.count.value, cr: cells.cr.value,
                               separator: cells.separator});

    const renumber = () => {
      characters.forEach((cells, i) => R.nameCharacter(cells, i + 1));
      groups.forEach((cells, i) => R.nameGroup(cells, i + 1));
      const soleCharacter = characters.length === 1;
      for (const cells of characters)
        cells.remove.disabled = readOnly || soleCharacter;
      const soleGroup = groups.length === 1;
      for (const cells of groups)
        cells.remove.disabled = readOnly || soleGroup;
      addCharacter.disabled = readOnly || characters.length >= MOST;
      addGroup.disabled = readOnly || groups.length >= MOST;
    };

    // The rows made to match a sheet's lengths, reusing those there are.
    const size = (list, tbody, count, make) => {
      while (list.length > count)
        list.pop().row.remove();
      while (list.length < count) {
        const cells = make();
        list.push(cells);
        tbody.append(cells.row);
      }
    };

    const fresh = () => ({
      characters: [1, 2, 3, 4].map(() => ({name: '', level: '1', xp: '', present: true})),
      groups: [{count: '1', cr: '1', separator}],
      cap: true,
      lastAward: null,
    });

    const sheet = () => ({characters: characters.map(characterOf), groups: groups.map(groupOf),
                          cap: cap.checked, lastAward});

    const apply = s => {
      size(characters, characterBody, s.characters.length, newCharacter);
      size(groups, groupBody, s.groups.length, newGroup);
      s.characters.forEach((c, i) => fillCharacter(characters[i], c));
      s.groups.forEach((g, i) => fillGroup(groups[i], g));
      cap.checked = s.cap;
      lastAward = s.lastAward || null;
      renumber();
      refresh(true);
    };

    // Reading and showing.

    // A CR is read once for each text and separator it is given.
    const reading = cells => {
      const text = cells.cr.value;
      if (!cells.read || cells.read.text !== text || cells.read.separator !== cells.separator) {
        const read = guarded(() => core.readChallengeRating(text, cells.separator),
                             {cr: 0, error: OUT_OF_MEMORY});
        cells.read = {text, separator: cells.separator, cr: read.cr, error: read.error};
      }
      return cells.read;
    };

    const question = () => ({
      characters: characters.map(cells => ({level: cells.level.value, xp: cells.xp.value,
                                            present: cells.present.checked})),
      groups: groups.map(cells => {
        const read = reading(cells);
        return {count: cells.count.value, cr: read.cr, error: read.error};
      }),
      cap: cap.checked,
    });

    // What an award depends on, so that the same party is not awarded twice.
    const awardKey = () => JSON.stringify([
      characters.map(c => [c.level.value, c.xp.value, c.present.checked]),
      groups.map(g => [g.count.value, g.cr.value, g.separator]), cap.checked]);
    let awardedMark = keeping.awarded();

    // A refusal shows once the typing that made it has paused; one already shown stays.
    const showRefusal = (cells, text, settled, show) => {
      if (text === null) {
        cells.shown = null;
        show(null);
        return true;
      }
      if (settled || cells.shown === text) {
        cells.shown = text;
        show(text);
        return true;
      }
      show(undefined);  // waits
      return false;
    };

    const showCharacter = (cells, r, settled) => {
      R.attribute(cells.level, 'aria-valuenow', String(r.level));
      R.attribute(cells.xp, 'placeholder', r.placeholder);
      cells.row.classList.toggle('absent', !cells.present.checked);
      showRefusal(cells, r.error, settled, error => {
        cells.row.classList.toggle('failed', !!error);
        cells.row.classList.toggle('waits', error === undefined);
        if (error === null) {
          R.put(cells.encounter, r.encounter ?? '');
          R.put(cells.share, cells.present.checked ? r.share ?? '' : 'absent');
          R.put(cells.after, cells.present.checked ? r.xpAfter ?? '' : '');
          const higher = cells.present.checked && r.levelAfter !== null && r.levelAfter > r.level;
          R.put(cells.reaches, higher ? `level ${r.levelAfter}` +
                (r.capped ? ', one level per award' : '') : '');
        } else {
          R.put(cells.encounter, error ? R.cut(error) : '');
          R.put(cells.share, '');
          R.put(cells.after, '');
          R.put(cells.reaches, '');
        }
      });
    };

    const showGroup = (cells, settled) => {
      const error = reading(cells).error;
      showRefusal(cells, error, settled && !cells.pending, shown => {
        const text = shown || '';
        R.put(cells.refusal, R.cut(text));
        R.put(cells.refusalWhole, text);
        R.attribute(cells.cr, 'aria-invalid', shown ? 'true' : null);
        cells.row.classList.toggle('failed', !!shown);
      });
      const count = cells.count.value;
      if (cells.peeked?.text !== count)
        cells.peeked = {text: count, value: String(guarded(() => core.peek(count), 1))};
      R.attribute(cells.count, 'aria-valuenow', cells.peeked.value);
    };

    const refresh = settled => {
      const answer = guarded(() => core.evaluateSheet(question()), null);
      latest = answer;
      if (!answer) {
        total.textContent = OUT_OF_MEMORY;
        award.disabled = true;
        return;
      }
      answer.characters.forEach((r, i) => showCharacter(characters[i], r, settled));
      for (const cells of groups)
        showGroup(cells, settled);
      R.put(total, answer.total ?? '');
      award.disabled = readOnly || !answer.awardable || awardKey() === awardedMark;
    };

    // The line under Award: what was done last, with its undo where it has one.
    let undoing = null;
    const tell = (text, run) => {
      done.textContent = text;
      undoing = run || null;
      undo.hidden = !run || readOnly;
    };
    const tellMoved = text => { moved.textContent = text; };

    // Keeping.

    const keepLine = (lead, text, reload) => {
      keepingLine.replaceChildren();
      if (!lead)
        return;
      const line = document.createElement('p');
      const strong = document.createElement('strong');
      strong.textContent = lead;
      line.append(strong, text ? ' ' + text : '');
      keepingLine.append(line);
      if (reload) {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'command';
        button.textContent = 'Reload';
        button.addEventListener('click', () => location.reload());
        keepingLine.append(button);
      }
    };
    // A keystroke's sheet is kept right after the frame that shows it, so the writing is not
    // in the way of the paint; a closing page or a command keeps it at once.
    let soon = 0;
    let soonField = null;
    const keepSoon = field => {
      if (soon && soonField !== field)
        soonField = null;
      else if (!soon)
        soonField = field;
      if (soon)
        return;
      soon = requestAnimationFrame(() => {
        soon = setTimeout(() => {
          soon = 0;
          save();
        }, 0);
      });
    };
    const flush = () => {
      if (!soon)
        return false;
      cancelAnimationFrame(soon);
      clearTimeout(soon);
      soon = 0;
      save();
      return true;
    };
    window.addEventListener('pagehide', flush);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden')
        flush();
    });
    let fullSaid = false;
    const save = () => {
      if (soon) {
        cancelAnimationFrame(soon);
        clearTimeout(soon);
        soon = 0;
      }
      const text = guarded(() => core.writeSheet(sheet()), null);
      if (text === null)
        return;
      const result = keeping.write(text);
      if (result === 'full' && !fullSaid) {
        fullSaid = true;
        keepLine('This sheet can’t be kept on this device:', 'its storage is full. The sheet ' +
                 'goes on working here; Export saves it to a file.');
      } else if (result === 'kept' && fullSaid) {
        fullSaid = false;
        keepLine(null);
      }
    };

    const freeze = () => {
      readOnly = true;
      cellsHandler.readOnly = true;
      sheetElement.classList.add('read-only');
      for (const control of sheetElement.querySelectorAll('input, button'))
        if (!['copy', 'share'].includes(control.id) && !control.closest('#keeping'))
          control.disabled = true;
      undo.hidden = true;
      keepLine('This sheet was kept by a newer version of Wyrmtally.',
               'Reload to use the newer version.', true);
    };

    const damagedLine = (state, fromOtherTab) => {
      const where = state.aside ? `It is kept aside, as ${state.aside}, and ` +
        (fromOtherTab ? 'this tab’s sheet is kept in its place.' : 'a new sheet starts.')
        : 'There is no room to keep it aside, so it is left as it is, and this sheet is not ' +
          'kept until there is.';
      keepLine('The sheet kept on this device could not be read.',
               (state.message ? state.message + ' ' : '') + where);
    };

    // Edits.

    let pause = 0;
    const edited = (field, how) => {
      if (readOnly)
        return;
      const row = field.closest('tr');
      const character = characters.find(cells => cells.row === row);
      const group = character ? null : groups.find(cells => cells.row === row);
      if (character && field === character.name) {
        const kept = keepName(field.value);
        if (kept !== field.value) {
          const at = field.selectionStart - (field.value.length - kept.length);
          field.value = kept;
          field.setSelectionRange(Math.max(0, at), Math.max(0, at));
        }
        R.nameCharacter(character, characters.indexOf(character) + 1);
      }
      if (group && field === group.cr) {
        group.separator = separator;
        group.pending = true;
      }
      if (how !== 'left' || !lastEdit)
        lastEdit = character ? {character} : group ? {group} : lastEdit;
      refresh(false);
      keepSoon(field);
      clearTimeout(pause);
      pause = setTimeout(settle, PAUSE);
    };

    const settle = () => {
      for (const cells of groups)
        cells.pending = false;
      refresh(true);
      const edit = lastEdit;
      lastEdit = null;
      if (edit)
        speak(summary(edit));
    };

    // Announcements, after a pause: after a character's edit its result, after a group's the
    // party's. Orca drops a live text equal to the last it queued, so a repeat differs by a
    // no-break space.
    let lastSpoken = '';
    const speak = text => {
      if (!text)
        return;
      const spoken = text === lastSpoken ? text.replace(' ', '\u00a0') : text;
      lastSpoken = spoken === text ? text : '';
      announcement.textContent = '';
      setTimeout(() => { announcement.textContent = spoken; }, 50);
    };

    const personOf = i => R.person(characters[i].name.value, i + 1);
    const characterResult = i => {
      const r = latest.characters[i];
      const person = personOf(i);
      if (!characters[i].present.checked)
        return `${person} is absent`;
      if (r.error)
        return `${person}: ${R.cut(r.error)}`;
      const higher = r.levelAfter !== null && r.levelAfter > r.level;
      return `${person}: share ${r.share}, new XP ${r.xpAfter}` +
        (higher ? `, level ${r.levelAfter}` : '');
    };
    const summary = edit => {
      if (!latest)
        return OUT_OF_MEMORY;
      if (edit.character && characters.includes(edit.character))
        return characterResult(characters.indexOf(edit.character));
      const refused = groups.findIndex(cells => reading(cells).error);
      if (refused >= 0)
        return `CR of group ${refused + 1}: ${R.cut(reading(groups[refused]).error)}`;
      const present = latest.characters.map((r, i) => i).filter(i => characters[i].present.checked);
      if (!present.length)
        return 'No one is present';
      const failing = present.find(i => latest.characters[i].error);
      if (failing !== undefined)
        return characterResult(failing);
      if (present.length === 1)
        return characterResult(present[0]);
      const shares = present.map(i => latest.characters[i].share);
      const order = (a, b) => a.length - b.length || (a < b ? -1 : a > b ? 1 : 0);
      const sorted = [...shares].sort(order);
      const rising = present.filter(i => {
        const r = latest.characters[i];
        return r.levelAfter !== null && r.levelAfter > r.level;
      }).length;
      const rise = rising ? `; ${rising} reach${rising === 1 ? 'es' : ''} a new level` : '';
      if (sorted[0] === sorted[sorted.length - 1])
        return `${present.length} characters, ${sorted[0]} each${rise}`;
      return `shares ${sorted[0]} to ${sorted[sorted.length - 1]}${rise}`;
    };

    const cellsHandler = new R.Cells(sheetElement, core, () => separator, edited);

    // Adding and removing rows, with an undo of a removal.

    const focusRow = (cells, field) => (cells[field] || cells.row.querySelector('input')).focus();
    const insertCharacter = (at, values) => {
      const cells = newCharacter();
      characters.splice(at, 0, cells);
      characterBody.insertBefore(cells.row, characterBody.rows[at] || null);
      fillCharacter(cells, values);
      renumber();
      return cells;
    };
    const insertGroup = (at, values) => {
      const cells = newGroup();
      groups.splice(at, 0, cells);
      groupBody.insertBefore(cells.row, groupBody.rows[at] || null);
      fillGroup(cells, values);
      renumber();
      return cells;
    };
    const changedRows = () => {
      refresh(true);
      save();
    };

    // A new character takes the level of the one before it: a table's party is mostly of one.
    const addCharacterAt = at => {
      if (readOnly || characters.length >= MOST)
        return;
      cellsHandler.leaveFocused();
      const before = characters[at - 1];
      const level = before ? String(guarded(() => core.peek(before.level.value), 1)) : '1';
      const cells = insertCharacter(at, {name: '', level, xp: '', present: true});
      changedRows();
      focusRow(cells, 'name');
    };
    const addGroupAt = at => {
      if (readOnly || groups.length >= MOST)
        return;
      cellsHandler.leaveFocused();
      const cells = insertGroup(at, {count: '1', cr: '1', separator});
      changedRows();
      focusRow(cells, 'count');
    };
    addCharacter.addEventListener('click', () => addCharacterAt(characters.length));
    addGroup.addEventListener('click', () => addGroupAt(groups.length));

    const removeRow = (list, cells, insert, valuesOf, what) => {
      if (readOnly || list.length <= 1)
        return;
      const at = list.indexOf(cells);
      const values = valuesOf(cells);
      const name = what(at);
      // The focus moves on first, so that it never falls to the page: to the next row's Remove,
      // or, where that row is the last and keeps its Remove shut, to its first field.
      const next = list[at + 1] || list[at - 1];
      (list.length === 2 ? next.row.querySelector('input') : next.remove).focus();
      list.splice(at, 1);
      cells.row.remove();
      renumber();
      changedRows();
      tell(`Removed ${name}.`, () => {
        if (list.length >= MOST)
          return `There are ${MOST} rows already.`;
        const back = insert(Math.min(at, list.length), values);
        changedRows();
        focusRow(back);
        return `Put back: ${name}.`;
      });
    };

    const rowOf = (list, element) => list.find(cells => cells.row === element.closest('tr'));
    characterBody.addEventListener('click', event => {
      const cells = event.target.closest('.remove') && rowOf(characters, event.target);
      if (cells)
        removeRow(characters, cells, insertCharacter, characterOf,
                  at => R.who(cells.name.value, at + 1));
    });
    groupBody.addEventListener('click', event => {
      const cells = event.target.closest('.remove') && rowOf(groups, event.target);
      if (cells)
        removeRow(groups, cells, insertGroup, groupOf, at => `group ${at + 1}`);
    });

    // Enter in a row's last field adds a row after it.
    characterBody.addEventListener('keydown', event => {
      if (event.key !== 'Enter' || !event.target.classList.contains('present'))
        return;
      event.preventDefault();
      addCharacterAt(characters.indexOf(rowOf(characters, event.target)) + 1);
    });
    groupBody.addEventListener('keydown', event => {
      if (event.key !== 'Enter' || !event.target.classList.contains('cr'))
        return;
      event.preventDefault();
      addGroupAt(groups.indexOf(rowOf(groups, event.target)) + 1);
    });

    cap.addEventListener('change', () => {
      if (readOnly)
        return;
      refresh(true);
      save();
    });

    undo.addEventListener('click', () => {
      const run = undoing;
      if (!run || readOnly)
        return;
      cellsHandler.leaveFocused();
      const text = run() || '';
      tell(text, null);
      if (lastAward && !undoing && lastAward.characters.length === characters.length)
        offerAwardUndo(text);
    });

    // Award: leaves the focused cell first, as Generate does; then adds each present share.

    const awardLine = () => {
      const present = latest.characters.map((r, i) => i).filter(i => characters[i].present.checked);
      const shares = present.map(i => latest.characters[i].share);
      const order = (a, b) => a.length - b.length || (a < b ? -1 : a > b ? 1 : 0);
      const sorted = [...shares].sort(order);
      const low = sorted[0];
      const high = sorted[sorted.length - 1];
      const many = present.length === 1 ? `to ${personOf(present[0])}` :
        `to ${present.length} characters`;
      return `Awarded ${low === high ? low : `${low} to ${high}`}${
        present.length === 1 ? '' : ' each'} ${many}`;
    };

    const writeBack = (answer, how) => {
      answer.characters.forEach((c, i) => {
        if (!c || !characters[i])
          return;
        characters[i].xp.value = c.xp;
        characters[i].level.value = c.level;
      });
    };

    const offerAwardUndo = text => {
      tell(text, () => {
        const back = guarded(() => core.undoAward(question(), lastAward), OUT_OF_MEMORY);
        if (back === OUT_OF_MEMORY)
          return OUT_OF_MEMORY;
        if (!back)
          return 'The award can’t be taken back any more: characters were added or removed ' +
            'since.';
        writeBack(back);
        lastAward = null;
        awardedMark = null;
        keeping.setAwarded(null);
        refresh(true);
        save();
        return 'The award is taken back.';
      });
    };

    award.addEventListener('click', () => {
      if (readOnly)
        return;
      if (document.activeElement !== award)
        award.focus();
      cellsHandler.leaveFocused();
      clearTimeout(pause);
      settle();
      if (!latest || !latest.awardable || awardKey() === awardedMark)
        return;
      const line = awardLine();
      const result = guarded(() => core.award(question()), null);
      if (!result) {
        tell(OUT_OF_MEMORY);
        return;
      }
      writeBack(result);
      lastAward = result.record;
      refresh(true);
      awardedMark = awardKey();
      keeping.setAwarded(awardedMark);
      save();
      refresh(true);
      offerAwardUndo(line);
    });

    // Clear, with a question first and an undo after.

    const clearNow = () => {
      const before = sheet();
      apply(fresh());
      save();
      tell('The sheet is cleared.', () => {
        apply(before);
        save();
        return 'The sheet is back.';
      });
    };
    byId('clear').addEventListener('click', () => {
      if (readOnly)
        return;
      clearBox.showModal();
      byId('clear-no').focus();
    });
    byId('clear-yes').addEventListener('click', () => {
      clearBox.close();
      byId('clear').focus();
      clearNow();
    });
    byId('clear-no').addEventListener('click', () => {
      clearBox.close();
      byId('clear').focus();
    });
    clearBox.addEventListener('cancel', () => { setTimeout(() => byId('clear').focus(), 0); });

    // Copy: a plain-text summary for the group's chat.

    // The summary's words are the core's, the same on every face.
    const summaryText = () => {
      cellsHandler.leaveFocused();
      clearTimeout(pause);
      settle();
      return guarded(() => core.summary(sheet()), null);
    };

    byId('copy').addEventListener('click', () => {
      const text = summaryText();
      if (text === null) {
        tellMoved(OUT_OF_MEMORY);
        return;
      }
      if (!navigator.clipboard) {
        tellMoved('This browser gives the page no clipboard.');
        return;
      }
      navigator.clipboard.writeText(text).then(
        () => tellMoved('The summary is copied.'),
        () => tellMoved('The browser refused to copy.'));
    });
    const share = byId('share');
    if (typeof navigator.share === 'function' &&
        (!navigator.canShare || navigator.canShare({text: 'Wyrmtally'}))) {
      share.hidden = false;
      share.addEventListener('click', () => {
        const text = summaryText();
        if (text !== null)
          navigator.share({title: 'Party sheet', text}).catch(() => {});
      });
    }

    // Export and import: the same versioned text as the kept one, as a file.

    byId('export').addEventListener('click', () => {
      cellsHandler.leaveFocused();
      const text = guarded(() => core.writeSheet(sheet()), null);
      if (text === null) {
        tellMoved(OUT_OF_MEMORY);
        return;
      }
      const day = new Date().toISOString().slice(0, 10);
      const name = `wyrmtally-party-${day}.json`;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([text], {type: 'application/json'}));
      link.download = name;
      link.hidden = true;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      tellMoved(`Exported as ${name}.`);
    });

    const importFile = async file => {
      if (readOnly)
        return;
      let text;
      try {
        text = await file.text();
      } catch {
        tellMoved(`${file.name} could not be read. Nothing was changed.`);
        return;
      }
      const read = guarded(() => core.readSheet(text),
                           {status: 'damaged', message: 'It is too large to read.'});
      if (read.status === 'newer') {
        tellMoved(`${file.name} comes from a newer version of Wyrmtally. Nothing was changed.`);
        return;
      }
      if (read.status !== 'ok') {
        tellMoved(`${file.name} is not a party sheet this page can read` +
                  (read.message ? `: ${read.message}` : '.') + ' Nothing was changed.');
        return;
      }
      const before = sheet();
      apply(read.sheet);
      save();
      tellMoved('');
      tell(`Imported ${file.name}.`, () => {
        apply(before);
        save();
        return 'The sheet before the import is back.';
      });
    };
    byId('import').addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', () => {
      const file = fileInput.files[0];
      fileInput.value = '';
      if (file)
        importFile(file);
    });
    // A file dropped anywhere on the sheet imports it, as Import does.
    document.addEventListener('dragover', event => {
      if ([...event.dataTransfer.types].includes('Files'))
        event.preventDefault();
    });
    document.addEventListener('drop', event => {
      const file = event.dataTransfer.files[0];
      if (!file)
        return;
      event.preventDefault();
      importFile(file);
    });

    // Another tab's change shows here; the cell being worked in keeps its text.
    keeping.listen((state, replaced) => {
      // An edit not yet kept here is replaced as surely as a kept one, but for the cell being
      // typed in, which keeps its text below.
      const lost = replaced ||
        (soon !== 0 && state.state === 'ok' && soonField !== document.activeElement);
      if (soon) {
        cancelAnimationFrame(soon);
        clearTimeout(soon);
        soon = 0;
      }
      if (state.state === 'newer') {
        freeze();
        return;
      }
      if (state.state === 'damaged') {
        damagedLine(state, true);
        save();
        return;
      }
      const before = sheet();
      const focused = document.activeElement;
      const list = focused && (rowOf(characters, focused) ? characters : rowOf(groups, focused) ?
        groups : null);
      const at = list ? list.indexOf(rowOf(list, focused)) : -1;
      const kind = at >= 0 && focused.tagName === 'INPUT' && focused.type === 'text' ?
        [...focused.classList].find(name => ['name', 'level', 'xp', 'count', 'cr'].includes(name))
        : null;
      const text = kind ? focused.value : null;
      const selection = kind ? [focused.selectionStart, focused.selectionEnd] : null;
      apply(state.sheet);
      awardedMark = keeping.awarded();
      if (kind && list[at]) {
        const field = list[at][kind];
        if (field.value !== text) {
          field.value = text;
          if (kind === 'name')
            renumber();
          if (kind === 'cr')
            list[at].separator = separator;
          refresh(true);
          save();
        }
        if (document.activeElement !== field)
          field.focus();
        field.setSelectionRange(...selection);
      }
      if (lost)
        tell('Another tab changed this sheet at the same moment; its change replaced your ' +
             'last one here.', () => {
          apply(before);
          save();
          return 'Your change is back.';
        });
      else if (lastAward && !undoing)
        offerAwardUndo(done.textContent);
      else if (!lastAward && undoing && done.textContent.startsWith('Awarded'))
        tell('The award was taken back in another tab.');
    }, () => {
      awardedMark = keeping.awarded();
      refresh(true);
    });

    // The page holds a new sheet's rows already.
    for (const row of characterBody.rows)
      characters.push(newCharacter(row));
    for (const row of groupBody.rows)
      groups.push(newGroup(row));

    // The sheet kept here, or a new one.

    const state = keeping.read();
    if (state.state === 'ok') {
      apply(state.sheet);
    } else if (state.state === 'newer') {
      apply(state.sheet || fresh());
      freeze();
    } else {
      apply(fresh());
      if (state.state === 'damaged')
        damagedLine(state, false);
      else if (state.state === 'unavailable')
        keepLine('This browser keeps nothing for this page:', 'the sheet works, but is gone ' +
                 'once the page closes; Export saves it to a file.');
      save();
    }
    if (lastAward && !readOnly)
      offerAwardUndo('The last award can be taken back.');

    sheetElement.classList.remove('waiting');
    performance.mark('wyrmtally-ready');
    keepOffline();
  };

  load().then(start, failed);
})();
