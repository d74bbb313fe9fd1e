// Checks an OpenAPI description: against the OpenAPI schemas of its version
// (3.1 required here), every $ref resolved, plus what the schemas cannot say:
// operation ids unique, each {name} of a path declared as a path parameter.
// usage: node validate.mjs FILE.yaml   (exit 1 with the reasons when invalid)
import { argv, exit } from "node:process";

let Validator;
try {
  ({ Validator } = await import("@seriousme/openapi-schema-validator"));
} catch {
  console.error("The validator is not installed: run `npm ci` in tools/openapi (./dev test does).");
  exit(2);
}

const file = argv[2];
if (!file) {
  console.error("usage: node validate.mjs FILE");
  exit(2);
}

const validator = new Validator();
const result = await validator.validate(file);
const problems = [];
if (!result.valid)
  problems.push(...(Array.isArray(result.errors) ? result.errors.map((e) => JSON.stringify(e)) : [String(result.errors)]));
else if (validator.version !== "3.1")
  problems.push(`OpenAPI ${validator.specificationVersion}, not 3.1`);

if (result.valid) {
  const spec = validator.resolveRefs();
  const ids = new Map();
  const methods = ["get", "put", "post", "delete", "options", "head", "patch", "trace"];
  for (const [path, item] of Object.entries(spec.paths ?? {})) {
    for (const method of methods) {
      const op = item[method];
      if (!op) continue;
      if (op.operationId) {
        if (ids.has(op.operationId))
          problems.push(`operationId ${op.operationId} of ${method} ${path} already used by ${ids.get(op.operationId)}`);
        ids.set(op.operationId, `${method} ${path}`);
      }
      const declared = [...(item.parameters ?? []), ...(op.parameters ?? [])]
        .filter((p) => p.in === "path")
        .map((p) => p.name);
      for (const [, name] of path.matchAll(/\{([^}]+)\}/g))
        if (!declared.includes(name)) problems.push(`${method} ${path}: path parameter {${name}} not declared`);
    }
  }
}

if (problems.length > 0) {
  console.error(`${file}: not a valid OpenAPI 3.1 description`);
  for (const p of problems) console.error(`  ${p}`);
  exit(1);
}
console.log(`${file}: valid OpenAPI ${validator.specificationVersion}`);
