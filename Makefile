# The two ways in: `make run` builds and starts the viewer, `make test` builds and runs
# every test and a short run of every benchmark, then the web build's tests, then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of
# every fuzz target, then the suite with the software extended real, on x86-64 and for
# ARM64 under qemu, then the Windows build under wine.
# Both install missing Debian packages first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD ?= build-web
SOFT_BUILD ?= build-soft
ARM64_BUILD ?= build-arm64
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Seconds per fuzz target: a short run in `make test`, a long one in `make fuzz`.
FUZZ_SECONDS ?= 15
FUZZ_LONG_SECONDS ?= 600
SOAK_KEYS ?= 1000000
# What `make run` builds and `cmake --install` installs: both programs, the icons and the
# translation catalogues, and the bash completion the programs write.
INSTALLED_TARGETS = bezierview bezierplot icons catalogues completions

# Any sanitizer report ends the test that met it, with a stack trace.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

.PHONY: run test test-normal test-asan test-web web fuzz-smoke fuzz soak build deps-run deps-test \
	deps-web bench clean reference-programs test-soft test-arm64 windows package-windows \
	test-windows deps-windows windows-fontgen
.PHONY: install uninstall package deps-package picture demo-gif

run: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	./$(BUILD)/bezierview $(ARGS)

# `make install PREFIX=/usr` (DESTDIR honoured) installs the programs, manual pages, desktop
# entry, icons, bash completion and documents; `make package` makes the Debian package
# $(BUILD)/bezierview_<version>_<arch>.deb. Neither builds the tests.
PREFIX ?= /usr/local

install:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last `make install` or `cmake --install` from $(BUILD) put there: the files
# of its install_manifest.txt and the folders that install made (when empty); an install into
# a staging folder is uninstalled with the same DESTDIR.
uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

package: deps-package
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(BUILD) && cpack -G DEB

# The README's picture, docs/start-frame.png: the viewer's start frame as the program draws
# it (the script's one key answers the help screen; at its end every key is Esc).
picture: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target bezierview
	rm -rf $(BUILD)/picture
	./$(BUILD)/bezierview --device headless --keys Esc --frames $(BUILD)/picture >/dev/null
	cp $(BUILD)/picture/frame-0001.png docs/start-frame.png

# The README's animation, docs/session.gif: a short session as the viewer records it
# (scripts/session-gif holds its keys).
demo-gif: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target bezierview
	scripts/session-gif ./$(BUILD)/bezierview docs/session.gif

test: deps-test
	$(MAKE) test-normal
	$(MAKE) test-web
	$(MAKE) test-asan
	$(MAKE) fuzz-smoke
	$(MAKE) test-soft
	$(MAKE) test-arm64
	$(MAKE) test-windows

test-normal:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=ON -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The benchmarks' smoke runs are left out here: they time nothing worth having under the
# sanitizers, and the normal build has run them already; so are the install tests, which
# make their own normal build to install and package.
test-asan:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DBEZIER_SANITIZE=ON -DBEZIER_TESTS=ON -DBEZIER_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'bench|install'

# The programs of the normal build (the x87 extended real) whose traces the software type's
# builds must reproduce byte for byte.
reference-programs:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=ON -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bezierview bezierplot numbertables

# The whole suite with the software extended real on x86-64; its traces must equal those
# of the normal build.
test-soft: reference-programs
	cmake -S . -B $(SOFT_BUILD) $(CMAKE_FLAGS) -DBEZIER_EXTENDED=soft -DBEZIER_TESTS=ON \
		-DBEZIER_BENCH=ON -DBEZIER_REFERENCE_BUILD=$(CURDIR)/$(BUILD)
	cmake --build $(SOFT_BUILD) -j $(JOBS)
	ctest --test-dir $(SOFT_BUILD) --output-on-failure -j $(JOBS)

# ARM64 with Debian's cross compiler, the tests under qemu-user: the unit tests, the headless
# end-to-end tests and the traces against the normal build's. The tests on Xvfb, tmux and
# the slow link stay with the x86-64 stages, and so does the faults script, whose folder vanishes for a
# fixed 0.3 s that emulated frames do not keep to. The window module's linking and the
# manual pages are checked on the native build, whose files they read.
ARM64_SKIPPED = ^(windowtest\.|windowmodule\.|e2e_window_desktop|e2e_terminal_tmux|e2e_terminal_slowlink|e2e_faults|e2e_docs|e2e_record_devices)
test-arm64: reference-programs
	cmake -S . -B $(ARM64_BUILD) $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
		-DBEZIER_TESTS=ON -DBEZIER_BENCH=OFF -DBEZIER_REFERENCE_BUILD=$(CURDIR)/$(BUILD)
	cmake --build $(ARM64_BUILD) -j $(JOBS)
	ctest --test-dir $(ARM64_BUILD) --output-on-failure -j $(JOBS) -E '$(ARM64_SKIPPED)'

# Windows (x86-64) with Debian's mingw-w64, statically linked: $(WINDOWS_BUILD)/bezierview.exe
# and bezierplot.exe. The font comes from a native build of the font generator, as for the web.
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD) $(CMAKE_FLAGS) \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake -DBEZIER_BENCH=OFF \
	-DBEZIER_FONTGEN=$(CURDIR)/$(WINDOWS_BUILD)/native/tools/fontgen \
	-DBEZIER_ICONS=$(CURDIR)/$(WINDOWS_BUILD)/native/icons
windows-fontgen:
	cmake -S . -B $(WINDOWS_BUILD)/native $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF \
		-DBEZIER_WINDOW=OFF
	cmake --build $(WINDOWS_BUILD)/native -j $(JOBS) --target fontgen icons

windows: deps-windows windows-fontgen
	$(WINDOWS_CMAKE) -DBEZIER_TESTS=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target bezierview beziervieww bezierplot

# The installer ($(WINDOWS_BUILD)/bezierview-<version>-setup.exe: the two programs, a
# Start-menu entry and an uninstaller) and a zip of the two programs, from `make windows`.
package-windows: windows
	bash dist/windows/package.sh $(WINDOWS_BUILD)

# The Windows build's tests under wine, in one wine prefix of the build's own with its
# wineserver kept running, all on one X server (wine's desktop takes the display of the first
# program that starts it): the unit tests that start no process, the headless traces, frames
# (as pixels) and console bytes of every adapter and bezierplot's renderers against the
# normal build's, and the window on Xvfb with xdotool's keys.
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
test-windows: deps-test reference-programs windows-fontgen
	$(WINDOWS_CMAKE) -DBEZIER_TESTS=ON -DBEZIER_REFERENCE_BUILD=$(CURDIR)/$(BUILD)
	$(WINE_ENV) cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(WINE_ENV) xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' bash -c \
		'bash scripts/wineserver start && ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS); \
		status=$$?; bash scripts/wineserver stop; exit $$status'

fuzz-smoke:
	JOBS=$(JOBS) FUZZ_BUILD=$(FUZZ_BUILD) scripts/fuzz $(FUZZ_SECONDS)

fuzz: deps-test
	JOBS=$(JOBS) FUZZ_BUILD=$(FUZZ_BUILD) scripts/fuzz $(FUZZ_LONG_SECONDS)

bench: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	for b in $(BUILD)/bench/bench_*; do $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

# One million random keys through the viewer headless: peak memory and time per frame.
soak: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bench_soak bezierview
	./$(BUILD)/bench/bench_soak --soak_keys=$(SOAK_KEYS)

# The site for a web browser (page, .js, .wasm, icons, service worker, the GIF encoder) in
# $(WEB_BUILD), and beside it in node/ the same programs for node. Emscripten's tools need
# node's modules; the font and the icons come from a native build; the page's npm package
# (web/package.json) is installed from its lock file into $(WEB_BUILD)/npm.
web: deps-web
	cmake -S . -B $(WEB_BUILD)/native $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF \
		-DBEZIER_WINDOW=OFF
	cmake --build $(WEB_BUILD)/native -j $(JOBS) --target fontgen icons
	mkdir -p $(WEB_BUILD)/npm
	[ $(WEB_BUILD)/npm/node_modules -nt web/package-lock.json ] || \
		(cp web/package.json web/package-lock.json $(WEB_BUILD)/npm/ && \
		 cd $(WEB_BUILD)/npm && npm ci --no-audit --no-fund --loglevel=error)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)/wasm -DCMAKE_BUILD_TYPE=Release \
		-DBEZIER_EXTENDED=soft -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF -DBEZIER_SITE=$(CURDIR)/$(WEB_BUILD) \
		-DBEZIER_FONTGEN=$(CURDIR)/$(WEB_BUILD)/native/tools/fontgen \
		-DBEZIER_ICONS=$(CURDIR)/$(WEB_BUILD)/native/icons \
		-DBEZIER_WEBPACKAGES=$(CURDIR)/$(WEB_BUILD)/npm/node_modules
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/wasm -j $(JOBS)

# The WebAssembly programs against the native ones: traces under node, pow of the two C
# libraries, and the page in headless Chromium.
test-web: web
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=ON -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bezierview bezierplot
	bash tests/web/traces.sh $(BUILD) $(WEB_BUILD)
	bash tests/web/nopage.sh $(BUILD) $(WEB_BUILD)
	bash tests/web/pow/compare.sh $(BUILD)
	[ tests/web/node_modules -nt tests/web/package-lock.json ] || \
		(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
	NATIVE_BUILD=$(BUILD) WEB_BUILD=$(WEB_BUILD) node --test tests/web/page.test.js

deps-run:
	scripts/install-deps run

deps-test:
	scripts/install-deps test

deps-web:
	scripts/install-deps web

deps-package:
	scripts/install-deps package

deps-windows:
	scripts/install-deps windows

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(SOFT_BUILD) $(ARM64_BUILD) $(WEB_BUILD) \
		$(WINDOWS_BUILD)
