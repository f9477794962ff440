// Starts the program in the page, and says in words what the page cannot do: no WebAssembly,
// a program file that is missing or damaged, or the program having ended.
'use strict';

(() => {
  const body = document.body;
  const screen = document.getElementById('screen');
  const message = document.getElementById('message');

  // One line of text in place of the program, with a way to start it again where that helps.
  const say = (lead, text, restart) => {
    body.classList.remove('running');
    body.classList.add('stopped');
    screen.replaceChildren();
    const line = document.createElement('p');
    line.className = 'notice';
    const strong = document.createElement('strong');
    strong.textContent = lead;
    line.append(strong, ' ' + text);
    message.replaceChildren(line);
    if (restart) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Start Wyrmtally again';
      button.addEventListener('click', () => location.reload());
      message.append(button);
      button.focus();
    }
  };

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run Wyrmtally.',
        'It needs WebAssembly, which every current browser has; open this page in a newer ' +
        'browser, or turn WebAssembly on if it was switched off.', false);
    return;
  }

  // Offline after the first visit: the service worker keeps every file.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('service-worker.js').then(registration => {
      const active = () => document.getElementById('offline').classList.add('ready');
      if (registration.active)
        active();
      else
        navigator.serviceWorker.ready.then(active);
    }, () => {});
  }

  let ended = false;
  const broken = detail => {
    if (ended)
      return;
    ended = true;
    console.error('wyrmtally: ' + detail);
    say('Wyrmtally could not start.',
        'Its program file, wyrmtally.wasm, is missing or damaged. Reload the page; if this ' +
        'stays, the site holds a broken copy.', true);
  };
  const finished = () => {
    if (ended)
      return;
    ended = true;
    say('Wyrmtally has ended.', 'Its window was closed.', true);
  };
  // The program's window closed: the program has ended, while the page stays.
  window.addEventListener('wyrmtallyended', finished);

  document.getElementById('loading').hidden = false;
  const script = document.createElement('script');
  script.src = 'wyrmtally.js';
  script.onerror = () => broken('wyrmtally.js could not be loaded');
  script.onload = () => {
    createWyrmtally({
      qtContainerElements: [screen],
      // main runs once the page has its window: an error in it then reaches the page.
      noInitialRun: true,
      onAbort: text => broken(String(text)),
      print: text => console.log(text),
      printErr: text => console.warn(text),
    }).then(instance => {
      body.classList.add('running');
      message.replaceChildren();
      try {
        instance.callMain([]);
      } catch (error) {
        // The event loop runs on in the browser's; Qt returns from main by throwing this.
        if (error !== 'unwind')
          throw error;
      }
      // Qt's screen reader switch is the first thing in the window; a screen reader that
      // reaches the page finds the controls at once.
      const switchClass = '.hidden-visually-read-by-screen-reader';
      const root = screen.querySelector('#qt-shadow-container')?.shadowRoot ?? screen;
      // Qt writes a field's name as the content of its input, where no screen reader looks;
      // the name becomes the input's label.
      const label = () => {
        for (const input of root.querySelectorAll('.qt-window-a11y-container input')) {
          const name = input.textContent.trim();
          if (name && input.getAttribute('aria-label') !== name)
            input.setAttribute('aria-label', name);
        }
      };
      new MutationObserver(label).observe(root, {subtree: true, childList: true,
                                                 characterData: true});
      root.querySelector(switchClass)?.click();
      label();
    }, error => broken(String(error && error.message || error)));
  };
  document.body.append(script);
})();
