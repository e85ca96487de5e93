# The two ways in: `make run` builds and starts the viewer, `make test` builds and runs
# every test and a short run of every benchmark. Both install missing Debian packages first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build deps-run deps-test bench clean

run: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=OFF -DBEZIER_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target bezierview
	./$(BUILD)/bezierview $(ARGS)

test: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_TESTS=ON -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEZIER_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	for b in $(BUILD)/bench/bench_*; do $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

deps-run:
	scripts/install-deps run

deps-test:
	scripts/install-deps test

clean:
	rm -rf $(BUILD)
