// The blocked-site page for a browser that refuses a data: address at the top level: the
// program's page, whose text is the fragment in Base64, takes this document's place whole. Its
// countdown runs by its own style animations, as it does under a data: address.
'use strict';
(function () {
  try {
    const bytes = Uint8Array.from(atob(location.hash.slice(1)), (c) => c.charCodeAt(0));
    const html = new TextDecoder('utf-8').decode(bytes);
    const page = new DOMParser().parseFromString(html, 'text/html');
    document.replaceChild(document.adoptNode(page.documentElement), document.documentElement);
  } catch (e) {
    // A fragment that is not the program's page leaves this one empty.
  }
})();
