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
