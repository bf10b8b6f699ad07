// The lint rules of the page's JavaScript (web/*.js, ES modules that run in
// the browser) and of these tests (Node, with callbacks that run in the
// page). The paths are the repository's: `npm run lint` runs eslint from
// the root with this file as its config.
import js from '@eslint/js';
import globals from 'globals';

const rules = {
  ...js.configs.recommended.rules,
  eqeqeq: 'error',
  'no-var': 'error',
  'prefer-const': 'error',
  'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
};

export default [
  {
    files: ['web/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
    rules,
  },
  {
    files: ['tests/web/*.mjs', 'tests/web/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    // The tests match the tool's own lines, their leading spaces as written.
    rules: { ...rules, 'no-regex-spaces': 'off' },
  },
];
