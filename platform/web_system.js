// What this Emscripten's system layer gets wrong for the editors, put right
// before the program's imports are bound (a --pre-js, so the names below are
// those of the module's own functions).
//
// fstat describes an open file by the name it was opened under, not by the
// file itself: an open file that was removed since (wideglyf's working copy,
// removed at once so that it vanishes with the run) then "does not exist",
// and one renamed over (the font, after a save) is described as the file now
// under its name. The editors check what they hold open by fstat, so here it
// describes the open file's own node.
___syscall_fstat64 = function (fd, buf) {
  try {
    var stream = SYSCALLS.getStreamFromFD(fd);
    return SYSCALLS.doStat(function () { return stream.node.node_ops.getattr(stream.node); }, stream.path, buf);
  } catch (e) {
    if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
    return -e.errno;
  }
};

// Files of the memory file system that share their bytes, rather than each
// holding a copy: the font the page puts there shares the bytes the page
// read and keeps as the original, and wideglyf's working copy those of the
// font, so that opening a font copies nothing. Shared bytes are never
// written where they lie: a file's first write gives it bytes of its own
// first (the writes of the memory file system's files all go through their
// streams' write; a truncation or a growth makes new bytes anyway). A
// working copy takes bytes of its own in the browser's first idle moment,
// so that the cost of copying comes after the first frame, not at the
// user's first edit.
var glyfSharing = {
  // Makes NODE's bytes CONTENTS, the first USED of them its file, shared.
  share: function (node, contents, used) {
    node.contents = contents;
    node.usedBytes = used;
    glyfSharing.mark(node);
  },
  // NODE's bytes are shared from now on: its writes, by the streams open on
  // it now and by those opened later, first make them its own.
  mark: function (node) {
    node.glyfShared = true;
    if (node.glyfGuarded) return;
    node.glyfGuarded = true;
    var ops = node.stream_ops;
    var guarded = Object.assign({}, ops, {
      write: function (stream) {
        glyfSharing.own(node);
        return ops.write.apply(this, arguments);
      },
    });
    node.stream_ops = guarded;
    FS.streams.forEach(function (stream) { if (stream && stream.node === node) stream.stream_ops = guarded; });
  },
  // Gives NODE bytes of its own, if it shares them.
  own: function (node) {
    if (!node.glyfShared) return;
    node.glyfShared = false;
    node.contents = node.contents ? node.contents.slice(0, node.usedBytes) : null;
  },
};

// The page's font, put at PATH as the bytes BYTES, shared.
Module.glyfPutFile = function (path, bytes) {
  FS.writeFile(path, bytes, {canOwn: true});
  glyfSharing.mark(FS.lookupPath(path).node);
};
