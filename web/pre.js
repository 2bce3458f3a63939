// Runs before the game: its saved data is an IndexedDB (IDBFS) folder, loaded before main,
// and copied back after every write of the store, one copy at a time.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/home/web_user/.local/share/Tarnwick/Zorbel';
  FS.mkdirTree(dir);
  Module['zorbelDataDir'] = dir;
  // A copy that has not answered by then never will (an aborted transaction calls nothing).
  var COPY_LIMIT_MS = 15000;
  var mirror = { busy: false, want: 0, kept: true };
  var reason = function (err) { return String(err && (err.message || err.name) || err || 'unknown'); };

  // IDBFS reports some failures as nothing at all (an error read from the wrong object),
  // throws others from inside IndexedDB's callbacks, and never hears of a write the browser
  // aborts: each becomes an error its caller hears.
  var opening = null;  // the last open request, whose error IDBFS does not read
  var factory = IDBFS.indexedDB;
  IDBFS.indexedDB = function () {
    var f = factory();
    return f && { open: function (name, version) { return (opening = f.open(name, version)); } };
  };
  var current = null;  // the copy under way: told when the browser aborts its write
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    getDB(name, function (err, db) {
      if (!err && !db) err = (opening && opening.error) || new Error('the browser would not open its storage');
      if (db && !db.zorbelWatched) {
        var transaction = db.transaction;
        db.transaction = function () {
          var tx = transaction.apply(db, arguments);
          tx.addEventListener('abort', function () {
            if (current) current(tx.error || new Error('the browser aborted the write'));
          });
          return tx;
        };
        db.zorbelWatched = true;
      }
      callback(err, db);
    });
  };
  var reconcile = IDBFS.reconcile;
  IDBFS.reconcile = function (src, dst, callback) {
    try { reconcile(src, dst, callback); } catch (e) { callback(e); }
  };
  // A connection the browser closed or broke is opened again by the next copy.
  var forget = function () {
    var db = IDBFS.dbs[dir];
    delete IDBFS.dbs[dir];
    try { if (db) db.close(); } catch (e) { /* closed already */ }
  };

  // The store asks for a copy after each write; a copy asked for while one runs waits, and
  // the newest such request covers every earlier one.
  Module['zorbelMirror'] = function (write) {
    if (write > mirror.want) mirror.want = write;
    if (mirror.busy) return;
    mirror.busy = true;
    var upto = mirror.want, answered = false, timer = 0;
    var done = function (err) {
      if (answered) return;  // a copy given up on may still answer late: not heard
      answered = true;
      if (current === done) current = null;
      clearTimeout(timer);
      mirror.busy = false;
      if (err) forget();
      Module['ccall']('zorbel_mirrored', null, ['number', 'number', 'string'], [upto, err ? 0 : 1, err ? reason(err) : '']);
      if (mirror.want > upto) Module['zorbelMirror'](mirror.want);
    };
    if (!mirror.kept) { done(new Error(Module['zorbelStorageProblem'] || 'no IndexedDB')); return; }
    current = done;
    timer = setTimeout(function () { done(new Error('the browser\'s storage did not answer')); }, COPY_LIMIT_MS);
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
    Module['zorbelStorageProblem'] = reason(e);
    return;
  }
  addRunDependency('saved-data');
  try {
    FS.syncfs(true, function (err) {
      // Refused (private mode, a blocked site): the game plays, and its first save says so.
      if (err) { mirror.kept = false; Module['zorbelStorageProblem'] = reason(err); forget(); }
      removeRunDependency('saved-data');
    });
  } catch (e) {
    mirror.kept = false;
    Module['zorbelStorageProblem'] = reason(e);
    removeRunDependency('saved-data');
  }
});
