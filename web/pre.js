// Runs before the game: its saved data is an IndexedDB (IDBFS) folder, loaded before main,
// and copied back after every write of the store, one copy at a time.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/home/web_user/.local/share/Tarnwick/Zorbel';
  FS.mkdirTree(dir);
  Module['zorbelDataDir'] = dir;
  var mirror = { busy: false, want: 0, kept: true };
  // The store asks for a copy after each write; a copy asked for while one runs waits, and
  // the newest such request covers every earlier one.
  Module['zorbelMirror'] = function (write) {
    if (write > mirror.want) mirror.want = write;
    if (mirror.busy) return;
    mirror.busy = true;
    var upto = mirror.want;
    var done = function (err) {
      mirror.busy = false;
      var why = err ? String(err && (err.message || err.name) || err) : '';
      Module['ccall']('zorbel_mirrored', null, ['number', 'number', 'string'], [upto, err ? 0 : 1, why]);
      if (mirror.want > upto) Module['zorbelMirror'](mirror.want);
    };
    if (!mirror.kept) { done(new Error(Module['zorbelStorageProblem'] || 'no IndexedDB')); return; }
    try { FS.syncfs(false, done); } catch (e) { done(e); }
  };
  if (Module['memfs'] || typeof indexedDB === 'undefined' || !indexedDB) {
    mirror.kept = false;
    Module['zorbelStorageProblem'] = Module['memfs'] ? 'asked to keep nothing' : 'this browser has no IndexedDB';
    return;
  }
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    mirror.kept = false;
    Module['zorbelStorageProblem'] = String(e);
    return;
  }
  addRunDependency('saved-data');
  FS.syncfs(true, function (err) {
    // Refused (private mode, a blocked site): the game plays, and its first save says so.
    if (err) { mirror.kept = false; Module['zorbelStorageProblem'] = String(err && (err.message || err.name) || err); }
    removeRunDependency('saved-data');
  });
});
