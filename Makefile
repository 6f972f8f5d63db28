BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRM_WERROR=ON
ASAN_DIR ?= build-asan

.PHONY: all deps configure build run test check-format check-asan bench fuzz clean format

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "没有图形显示 (no display found): start the program with a display, for example:"; \
		echo "    xvfb-run -a make run"; \
		echo "or run it directly on a desktop session: $(BUILD_DIR)/src/tangyue-crm [--home DIR]"; \
		exit 1; \
	fi
	@$(BUILD_DIR)/src/tangyue-crm $(ARGS)

test: check-format build
	@bash scripts/run-tests.sh $(BUILD_DIR)

check-format: deps
	@bash scripts/check-format.sh

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
check-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCRM_SANITIZE=ON -DCRM_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		bash scripts/run-tests.sh $(ASAN_DIR)

bench: build
	@bash scripts/run-bench.sh $(BUILD_DIR)

fuzz: deps
	@bash scripts/run-fuzz.sh

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_DIR) build-fuzz
