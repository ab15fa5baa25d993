// Evaluated at each message in an isolated world of the frame that posted it, where the
// page's scripts cannot reach: the scheme of the document's own address, or "" when the
// document's origin is opaque (a sandboxed frame). A blob or about document thus never
// passes for the scheme of the page that made it.
self.origin === "null" ? "" : document.URL.slice(0, document.URL.indexOf(":"))
