// The page's folder served over HTTP on a free port of this machine, by
// Python's own static server, for the browser test and the page's benchmark
// (a page opened from disk cannot load its program).
//
//   const {startServer} = require('./static_server');
//   const {url, stop} = await startServer(WEB_DIR);
'use strict';

const {spawn} = require('node:child_process');

function startServer(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
      {stdio: ['ignore', 'pipe', 'ignore']});
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve({url: `http://127.0.0.1:${m[1]}/`, stop: () => server.kill()});
    });
    server.on('exit', (code) => reject(new Error(`the static server ended (${code})`)));
  });
}

module.exports = {startServer};
