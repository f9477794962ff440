// Keeps the party sheet on this device: one localStorage key holding the core's versioned text,
// set whole at every change. What the key holds is read by the core alone: a copy it cannot
// read is moved aside under a dated key and never written over; a copy of a newer version is
// left as it is, and this page keeps nothing until it is reloaded; a full storage is said and
// the sheet goes on. Another tab's writes arrive as storage events and are read the same way.
'use strict';

(root => {
  const KEY = 'wyrmtally-party';
  const ASIDE = 'wyrmtally-party-damaged-';
  // The party as it stood right after an award, so that no tab awards it twice.
  const AWARDED = 'wyrmtally-party-awarded';

  class PartyKeeping {
    // core: the bound module (readSheet); storage: localStorage, or null where the browser
    // keeps nothing for this page.
    constructor(core, storage) {
      this.core = core;
      this.storage = storage;
      this.written = null;   // the text this tab last wrote or read
      this.frozen = false;   // a newer version's copy: never written over
      this.full = false;
    }

    static open(core) {
      try {
        const storage = root.localStorage;
        storage.getItem(KEY);
        return new PartyKeeping(core, storage);
      } catch {
        return new PartyKeeping(core, null);
      }
    }

    // What the key holds now: {state: 'none' | 'ok' | 'damaged' | 'newer' | 'unavailable',
    // sheet, message, aside}. A damaged copy is moved aside first ('aside' is its key, or
    // null where there was no room, and then this tab keeps nothing, so the copy stays).
    read() {
      if (!this.storage)
        return {state: 'unavailable', sheet: null};
      let text;
      try {
        text = this.storage.getItem(KEY);
      } catch {
        return {state: 'unavailable', sheet: null};
      }
      if (text === null)
        return {state: 'none', sheet: null};
      return this.understand(text);
    }

    understand(text) {
      let read;
      try {
        read = this.core.readSheet(text);
      } catch (error) {
        if (!(error instanceof RangeError))
          throw error;
        read = {status: 'damaged', sheet: null, message: 'It is too large to read.'};
      }
      if (read.status === 'ok') {
        this.written = text;
        this.frozen = false;
        return {state: 'ok', sheet: read.sheet};
      }
      if (read.status === 'newer') {
        this.frozen = true;
        return {state: 'newer', sheet: read.sheet || null, message: read.message};
      }
      const aside = this.setAside(text);
      // Without a copy aside the damaged one must stay where it is.
      this.frozen = aside === null;
      this.written = null;
      return {state: 'damaged', sheet: null, message: read.message, aside};
    }

    // The damaged text under a key of its own, named by the time; never one that exists.
    setAside(text) {
      const stamp = new Date().toISOString().replace(/[:.]/g, '-');
      let name = ASIDE + stamp;
      for (let n = 2; this.storage.getItem(name) !== null; ++n)
        name = `${ASIDE}${stamp}-${n}`;
      try {
        this.storage.setItem(name, text);
        return name;
      } catch {
        return null;
      }
    }

    // Keeps a sheet's text: 'kept', 'full', 'frozen' (a newer or an unmoved damaged copy is
    // there) or 'unavailable'.
    write(text) {
      if (this.frozen)
        return 'frozen';
      if (!this.storage)
        return 'unavailable';
      if (text === this.written)
        return 'kept';
      try {
        // A newer version's copy written since this tab last looked is never written over,
        // even before its storage event has come.
        const now = this.storage.getItem(KEY);
        if (now !== null && now !== this.written && this.core.readSheet(now).status === 'newer') {
          this.frozen = true;
          return 'frozen';
        }
      } catch {
        // Unreadable here: the write below says what the storage does.
      }
      try {
        this.storage.setItem(KEY, text);
      } catch {
        this.full = true;
        return 'full';
      }
      this.full = false;
      this.written = text;
      return 'kept';
    }

    awarded() {
      try {
        return this.storage ? this.storage.getItem(AWARDED) : null;
      } catch {
        return null;
      }
    }

    setAwarded(mark) {
      if (!this.storage || this.frozen)
        return;
      try {
        if (mark === null)
          this.storage.removeItem(AWARDED);
        else
          this.storage.setItem(AWARDED, mark);
      } catch {
        // The mark only keeps a second tab from awarding twice; a full storage is said already.
      }
    }

    // Another tab's change: calls changed(result, lost) with what the key holds now (read as
    // read() does) once it differs from what this tab holds; `lost` says whether that tab wrote
    // without having seen this tab's last write, which its text then replaced. Changes to the
    // award's mark call marked().
    listen(changed, marked) {
      if (!this.storage)
        return;
      root.addEventListener('storage', event => {
        if (event.storageArea !== this.storage)
          return;
        if (event.key === AWARDED) {
          marked();
          return;
        }
        if (event.key !== KEY && event.key !== null)
          return;
        let now;
        try {
          now = this.storage.getItem(KEY);
        } catch {
          return;
        }
        if (now === null || now === this.written)
          return;
        const lost = this.written !== null && event.oldValue !== this.written;
        changed(this.understand(now), lost);
      });
    }
  }

  root.WyrmtallyPartyKeeping = PartyKeeping;
})(globalThis);
