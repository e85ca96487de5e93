# The two ways in: `make run` builds and starts the viewer, `make test` builds and runs
# every test and a short run of every benchmark, the web build's tests, the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every fuzz
# target, the suite with the software extended real, on x86-64 and for ARM64 under qemu,
# and the Windows build under wine: each a stage of its own, all side by side.
# Both install missing Debian packages first.
# Each build has a configure preset of CMakePresets.json and a folder of its own, so that no
# target changes another's cache; a folder named here overrides the preset's.
BUILD ?= build
RUN_BUILD ?= build-run
PACKAGE_BUILD ?= build-package
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD ?= build-web
SOFT_BUILD ?= build-soft
ARM64_BUILD ?= build-arm64
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-test
JOBS ?= $(shell nproc)
# More cache settings for every configuration, after the preset's.
CMAKE_FLAGS ?=
# Configures the preset $(1) in the folder $(2).
configure = cmake -S . --preset $(1) -B $(2) $(CMAKE_FLAGS)
# The compile jobs of a stage's build: $(JOBS) of its own when a stage is made alone; under
# `make test`, where the stages run side by side, empty, so that every build takes its jobs
# from the one job server of $(JOBS) that make hands on (an explicit -j would leave it).
# The lines that build start with `+`, which keeps the job server open to them.
BUILDJOBS ?= -j $(JOBS)
build = cmake --build $(1) $(BUILDJOBS)
# Runs one stage's tests: under CI a test that did not run fails the stage, unless
# tests/allowedskips lets it skip there.
stagetests = bash scripts/ctest-stage $(1) $(2) -j $(JOBS)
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
	$(call configure,run,$(RUN_BUILD))
	cmake --build $(RUN_BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	./$(RUN_BUILD)/bezierview $(ARGS)

# `make install PREFIX=/usr` (DESTDIR honoured) installs the programs, manual pages, desktop
# entry, icons, bash completion and documents; `make package` makes the Debian package
# $(PACKAGE_BUILD)/bezierview_<version>_<arch>.deb. Neither builds the tests.
PREFIX ?= /usr/local

install:
	$(call configure,run,$(RUN_BUILD))
	cmake --build $(RUN_BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(RUN_BUILD) --prefix $(PREFIX)

# Removes what the last `make install` or `cmake --install` from $(RUN_BUILD) put there: the files
# of its install_manifest.txt and the folders that install made (when empty); an install into
# a staging folder is uninstalled with the same DESTDIR.
uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(RUN_BUILD) --target uninstall

package: deps-package
	$(call configure,package,$(PACKAGE_BUILD))
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The README's picture, docs/start-frame.png: the viewer's start frame as the program draws
# it (the script's one key answers the help screen; at its end every key is Esc).
picture: deps-run
	$(call configure,run,$(RUN_BUILD))
	cmake --build $(RUN_BUILD) -j $(JOBS) --target bezierview
	rm -rf $(RUN_BUILD)/picture
	./$(RUN_BUILD)/bezierview --device headless --keys Esc --frames $(RUN_BUILD)/picture >/dev/null
	cp $(RUN_BUILD)/picture/frame-0001.png docs/start-frame.png

# The README's animation, docs/session.gif: a short session as the viewer records it
# (scripts/session-gif holds its keys).
demo-gif: deps-run
	$(call configure,run,$(RUN_BUILD))
	cmake --build $(RUN_BUILD) -j $(JOBS) --target bezierview
	scripts/session-gif ./$(RUN_BUILD)/bezierview docs/session.gif

# Every stage at once, the builds sharing $(JOBS) compile jobs, each stage's output printed
# whole when it ends. The normal build's programs come first (reference-programs), since
# the web, software, ARM64 and Windows stages compare their traces with them; then each
# stage builds in its own folder. The time goes mostly to tests that wait (windows, wine,
# qemu, the compositor, the install), which leave the cores to the other stages' builds.
STAGES = test-normal test-web test-asan fuzz-smoke test-soft test-arm64 test-windows
test: deps-test
	$(MAKE) --jobs=$(JOBS) --output-sync=target --keep-going BUILDJOBS= $(STAGES)

test-normal: reference-programs
	+$(call build,$(BUILD))
	$(call stagetests,normal,$(BUILD))

# The install test makes a normal build of its own to install and package, the same in
# every stage: only the normal stage runs it. The benchmarks' smoke runs are left out here
# too: they time nothing worth having under the sanitizers, and the normal build has run
# them already.
test-asan:
	$(call configure,asan,$(ASAN_BUILD))
	+$(call build,$(ASAN_BUILD))
	$(SANITIZER_ENV) $(call stagetests,asan,$(ASAN_BUILD)) -LE 'bench|install'

# The programs of the normal build (the x87 extended real) whose traces the software type's
# builds must reproduce byte for byte.
reference-programs:
	$(call configure,test,$(BUILD))
	+$(call build,$(BUILD)) --target bezierview bezierplot numbertables

# The whole suite with the software extended real on x86-64; its traces must equal those
# of the normal build.
test-soft: reference-programs
	$(call configure,soft,$(SOFT_BUILD)) -DBEZIER_REFERENCE_BUILD=$(CURDIR)/$(BUILD)
	+$(call build,$(SOFT_BUILD))
	$(call stagetests,soft,$(SOFT_BUILD)) -LE install

# ARM64 with Debian's cross compiler, the tests under qemu-user: the unit tests, the headless
# end-to-end tests and the traces against the normal build's. The tests on Xvfb, tmux and
# the slow link stay with the x86-64 stages, and so does the faults script, whose folder vanishes for a
# fixed 0.3 s that emulated frames do not keep to. The window module's linking and the
# manual pages are checked on the native build, whose files they read; the install test, which
# makes a native build of its own, runs in the normal stage.
ARM64_SKIPPED = ^(windowtest\.|windowmodule\.|e2e_window_desktop|e2e_terminal_tmux|e2e_terminal_redirect|e2e_terminal_slowlink|e2e_faults|e2e_docs|e2e_record_devices)
test-arm64: reference-programs
	$(call configure,arm64,$(ARM64_BUILD)) -DBEZIER_REFERENCE_BUILD=$(CURDIR)/$(BUILD)
	+$(call build,$(ARM64_BUILD))
	$(call stagetests,arm64,$(ARM64_BUILD)) -LE install -E '$(ARM64_SKIPPED)'

# Windows (x86-64) with Debian's mingw-w64, statically linked: $(WINDOWS_BUILD)/bezierview.exe
# and bezierplot.exe. The font comes from a native build of the font generator, as for the web.
# The native tools' font generator and icons, which the Windows build takes in.
WINDOWS_TOOLS = -DBEZIER_FONTGEN=$(CURDIR)/$(WINDOWS_BUILD)/native/tools/fontgen \
	-DBEZIER_ICONS=$(CURDIR)/$(WINDOWS_BUILD)/native/icons
windows-fontgen:
	$(call configure,windows-native,$(WINDOWS_BUILD)/native)
	+$(call build,$(WINDOWS_BUILD)/native) --target fontgen icons

windows: deps-windows windows-fontgen
	$(call configure,windows,$(WINDOWS_BUILD)) $(WINDOWS_TOOLS)
	+$(call build,$(WINDOWS_BUILD)) --target bezierview beziervieww bezierplot

# The installer ($(WINDOWS_BUILD)/bezierview-<version>-setup.exe: the two programs, a
# Start-menu entry and an uninstaller) and a zip of the two programs, from `make windows`.
package-windows: windows
	bash dist/windows/package.sh $(WINDOWS_BUILD)

# The Windows build's tests under wine ($(WINDOWS_TEST_BUILD)), in one wine prefix of the build's own with its
# wineserver kept running, all on one X server (wine's desktop takes the display of the first
# program that starts it): the unit tests that start no process, the headless traces, frames
# (as pixels) and console bytes of every adapter and bezierplot's renderers against the
# normal build's, and the window on Xvfb with xdotool's keys.
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WINDOWS_TEST_BUILD)/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
test-windows: deps-test reference-programs windows-fontgen
	$(call configure,windows-test,$(WINDOWS_TEST_BUILD)) $(WINDOWS_TOOLS) \
		-DBEZIER_REFERENCE_BUILD=$(CURDIR)/$(BUILD)
	+$(WINE_ENV) $(call build,$(WINDOWS_TEST_BUILD))
	$(WINE_ENV) xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' bash -c \
		'bash scripts/wineserver start && $(call stagetests,windows,$(WINDOWS_TEST_BUILD)); \
		status=$$?; bash scripts/wineserver stop; exit $$status'

fuzz-smoke:
	+JOBS=$(JOBS) BUILDJOBS="$(BUILDJOBS)" FUZZ_BUILD=$(FUZZ_BUILD) scripts/fuzz $(FUZZ_SECONDS)

fuzz: deps-test
	JOBS=$(JOBS) FUZZ_BUILD=$(FUZZ_BUILD) scripts/fuzz $(FUZZ_LONG_SECONDS)

bench: deps-test
	$(call configure,test,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	for b in $(BUILD)/bench/bench_*; do $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

# One million random keys through the viewer headless: peak memory and time per frame.
soak: deps-test
	$(call configure,test,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target bench_soak bezierview
	./$(BUILD)/bench/bench_soak --soak_keys=$(SOAK_KEYS)

# The site for a web browser (page, .js, .wasm, icons, service worker, the GIF encoder) in
# $(WEB_BUILD), and beside it in node/ the same programs for node. Emscripten's tools need
# node's modules; the font and the icons come from a native build; the page's npm package
# (web/package.json) is installed from its lock file into $(WEB_BUILD)/npm.
web: deps-web
	$(call configure,web-native,$(WEB_BUILD)/native)
	+$(call build,$(WEB_BUILD)/native) --target fontgen icons
	mkdir -p $(WEB_BUILD)/npm
	[ $(WEB_BUILD)/npm/node_modules -nt web/package-lock.json ] || \
		(cp web/package.json web/package-lock.json $(WEB_BUILD)/npm/ && \
		 cd $(WEB_BUILD)/npm && npm ci --no-audit --no-fund --loglevel=error)
	NODE_PATH=/usr/share/nodejs emcmake $(call configure,web,$(WEB_BUILD)/wasm) \
		-DBEZIER_SITE=$(CURDIR)/$(WEB_BUILD) -DBEZIER_FONTGEN=$(CURDIR)/$(WEB_BUILD)/native/tools/fontgen \
		-DBEZIER_ICONS=$(CURDIR)/$(WEB_BUILD)/native/icons \
		-DBEZIER_WEBPACKAGES=$(CURDIR)/$(WEB_BUILD)/npm/node_modules
	+NODE_PATH=/usr/share/nodejs $(call build,$(WEB_BUILD)/wasm)

# The WebAssembly programs against the native ones: traces under node, pow of the two C
# libraries, and the page in headless Chromium.
test-web: web reference-programs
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
	rm -rf $(BUILD) $(RUN_BUILD) $(PACKAGE_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(SOFT_BUILD) \
		$(ARM64_BUILD) $(WEB_BUILD) $(WINDOWS_BUILD) $(WINDOWS_TEST_BUILD)
