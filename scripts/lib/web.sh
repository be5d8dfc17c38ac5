# Shared by the web scripts (scripts/run web, scripts/test-web,
# scripts/bench-web): the page's build with Debian's emscripten, the browser
# test's node modules, and the packages for both. Sourced after common.sh.
# shellcheck shell=sh

# python3 serves the page; chromium is the browser the tests drive.
# shellcheck disable=SC2034
WEB_PACKAGES="emscripten cmake make python3"
# shellcheck disable=SC2034
# The browser test runs in Chromium and again in Firefox ESR.
WEB_TEST_PACKAGES="chromium firefox-esr"

# Emscripten's JS tools need acorn, which Debian installs among its own node
# modules; a node that is not Debian's does not look there.
use_debian_node_modules() {
  if ! node -e "require.resolve('acorn')" >/dev/null 2>&1; then
    modules=$(dpkg -L node-acorn 2>/dev/null | sed -n 's|/acorn/package.json$||p' | head -1)
    NODE_PATH="${modules:-/usr/share/nodejs}${NODE_PATH:+:$NODE_PATH}"
    export NODE_PATH
  fi
}

# Where the page is built: build/web, from build/web-build, unless
# GLYF_WEB_DIR and GLYF_WEB_BUILD name other folders.
WEB_DIR=${GLYF_WEB_DIR:-$ROOT/build/web}
WEB_BUILD=${GLYF_WEB_BUILD:-$ROOT/build/web-build}

# The page and both programs as static files in WEB_DIR.
build_web() {
  use_debian_node_modules
  emcmake cmake -S "$ROOT/web" -B "$WEB_BUILD" -DCMAKE_BUILD_TYPE=Release -DGLYF_WEB_DIR="$WEB_DIR" >/dev/null
  cmake --build "$WEB_BUILD" -j "$JOBS" >/dev/null
}

# npm, where the node on the machine came without it.
ensure_npm() {
  command -v npm >/dev/null 2>&1 || ensure_packages npm
}

# puppeteer-core as locked in tests/web, pointed at Debian's chromium: no
# browser is downloaded.
install_web_test_modules() {
  ensure_npm
  installed=$ROOT/tests/web/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ -n "$(find "$ROOT/tests/web/package-lock.json" -newer "$installed")" ]; then
    (cd "$ROOT/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
  fi
}
